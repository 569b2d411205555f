<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="de">
<context>
    <name>ActivityIndicator</name>
    <message>
        <source>Network activity</source>
        <translation>Netzwerkaktivität</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>ruhend</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>beschäftigt</translation>
    </message>
</context>
<context>
    <name>AlarmsEditViewController</name>
    <message>
        <source>Sunday to Monday</source>
        <translation>Sonntag auf Montag</translation>
    </message>
    <message>
        <source>Sunday → Monday</source>
        <translation>Sonntag → Montag</translation>
    </message>
    <message>
        <source>Sunday to Monday night</source>
        <translation>Nacht von Sonntag auf Montag</translation>
    </message>
    <message>
        <source>☾</source>
        <translation>☾</translation>
    </message>
    <message>
        <source>Choose bedtime</source>
        <translation>Schlafenszeit wählen</translation>
    </message>
    <message>
        <source>Bedtime</source>
        <translation>Schlafenszeit</translation>
    </message>
    <message>
        <source>Stored bedtime</source>
        <translation>Gespeicherte Schlafenszeit</translation>
    </message>
    <message>
        <source>☀</source>
        <translation>☀</translation>
    </message>
    <message>
        <source>Choose wake time</source>
        <translation>Weckzeit wählen</translation>
    </message>
    <message>
        <source>Wake time</source>
        <translation>Weckzeit</translation>
    </message>
    <message>
        <source>Stored wake time</source>
        <translation>Gespeicherte Weckzeit</translation>
    </message>
    <message>
        <source>Bedtime or wake time</source>
        <translation>Schlafenszeit oder Weckzeit</translation>
    </message>
    <message>
        <source>SET WAKE TIME</source>
        <translation>WECKZEIT STELLEN</translation>
    </message>
    <message>
        <source>Bedtime picker</source>
        <translation>Schlafenszeit-Auswahl</translation>
    </message>
    <message>
        <source>h:mm AP</source>
        <translation>h:mm AP</translation>
    </message>
    <message>
        <source>Wake time picker</source>
        <translation>Weckzeit-Auswahl</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Stellen</translation>
    </message>
    <message>
        <source>Confirm time</source>
        <translation>Zeit bestätigen</translation>
    </message>
    <message>
        <source>Amount of sleep</source>
        <translation>Schlafdauer</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Done, back to the week</source>
        <translation>Fertig, zurück zur Woche</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>Chosen time %1, change it</source>
        <translation>Gewählte Zeit %1, ändern</translation>
    </message>
</context>
<context>
    <name>AlarmsTableViewController</name>
    <message>
        <source>Weekly alarms</source>
        <translation>Wöchentliche Wecker</translation>
    </message>
    <message>
        <source>Bedtime and wake time of each night</source>
        <translation>Schlafens- und Weckzeit jeder Nacht</translation>
    </message>
    <message>
        <source>Nights of the week</source>
        <translation>Nächte der Woche</translation>
    </message>
    <message>
        <source>alarmRow</source>
        <translation>alarmRow</translation>
    </message>
    <message>
        <source>Sunday to Monday</source>
        <translation>Sonntag auf Montag</translation>
    </message>
    <message>
        <source>Sunday → Monday</source>
        <translation>Sonntag → Montag</translation>
    </message>
    <message>
        <source>night</source>
        <translation>night</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Edit Sunday to Monday</source>
        <translation>Sonntag auf Montag bearbeiten</translation>
    </message>
    <message>
        <source>Sunday to Monday alarm</source>
        <translation>Wecker Sonntag auf Montag</translation>
    </message>
    <message>
        <source>alarmSwitch</source>
        <translation>alarmSwitch</translation>
    </message>
    <message>
        <source>11:30pm</source>
        <translation>11:30pm</translation>
    </message>
    <message>
        <source>Sunday to Monday bedtime</source>
        <translation>Schlafenszeit Sonntag auf Montag</translation>
    </message>
    <message>
        <source>time</source>
        <translation>time</translation>
    </message>
    <message>
        <source>→</source>
        <translation>→</translation>
    </message>
    <message>
        <source>muted</source>
        <translation>muted</translation>
    </message>
    <message>
        <source>07:30am</source>
        <translation>07:30am</translation>
    </message>
    <message>
        <source>Sunday to Monday wake time</source>
        <translation>Weckzeit Sonntag auf Montag</translation>
    </message>
    <message>
        <source>Sunday to Monday hours of sleep</source>
        <translation>Schlafstunden Sonntag auf Montag</translation>
    </message>
    <message>
        <source>hrs</source>
        <translation>Std.</translation>
    </message>
    <message>
        <source>Monday to Tuesday</source>
        <translation>Montag auf Dienstag</translation>
    </message>
    <message>
        <source>Monday → Tuesday</source>
        <translation>Montag → Dienstag</translation>
    </message>
    <message>
        <source>Monday to Tuesday alarm</source>
        <translation>Wecker Montag auf Dienstag</translation>
    </message>
    <message>
        <source>Monday to Tuesday bedtime</source>
        <translation>Schlafenszeit Montag auf Dienstag</translation>
    </message>
    <message>
        <source>Monday to Tuesday wake time</source>
        <translation>Weckzeit Montag auf Dienstag</translation>
    </message>
    <message>
        <source>Tuesday to Wednesday</source>
        <translation>Dienstag auf Mittwoch</translation>
    </message>
    <message>
        <source>Tuesday → Wednesday</source>
        <translation>Dienstag → Mittwoch</translation>
    </message>
    <message>
        <source>Tuesday to Wednesday alarm</source>
        <translation>Wecker Dienstag auf Mittwoch</translation>
    </message>
    <message>
        <source>Tuesday to Wednesday bedtime</source>
        <translation>Schlafenszeit Dienstag auf Mittwoch</translation>
    </message>
    <message>
        <source>Tuesday to Wednesday wake time</source>
        <translation>Weckzeit Dienstag auf Mittwoch</translation>
    </message>
    <message>
        <source>Wednesday to Thursday</source>
        <translation>Mittwoch auf Donnerstag</translation>
    </message>
    <message>
        <source>Wednesday → Thursday</source>
        <translation>Mittwoch → Donnerstag</translation>
    </message>
    <message>
        <source>Wednesday to Thursday alarm</source>
        <translation>Wecker Mittwoch auf Donnerstag</translation>
    </message>
    <message>
        <source>Wednesday to Thursday bedtime</source>
        <translation>Schlafenszeit Mittwoch auf Donnerstag</translation>
    </message>
    <message>
        <source>Wednesday to Thursday wake time</source>
        <translation>Weckzeit Mittwoch auf Donnerstag</translation>
    </message>
    <message>
        <source>Thursday to Friday</source>
        <translation>Donnerstag auf Freitag</translation>
    </message>
    <message>
        <source>Thursday → Friday</source>
        <translation>Donnerstag → Freitag</translation>
    </message>
    <message>
        <source>Thursday to Friday alarm</source>
        <translation>Wecker Donnerstag auf Freitag</translation>
    </message>
    <message>
        <source>Thursday to Friday bedtime</source>
        <translation>Schlafenszeit Donnerstag auf Freitag</translation>
    </message>
    <message>
        <source>Thursday to Friday wake time</source>
        <translation>Weckzeit Donnerstag auf Freitag</translation>
    </message>
    <message>
        <source>Friday to Saturday</source>
        <translation>Freitag auf Samstag</translation>
    </message>
    <message>
        <source>Friday → Saturday</source>
        <translation>Freitag → Samstag</translation>
    </message>
    <message>
        <source>Friday to Saturday alarm</source>
        <translation>Wecker Freitag auf Samstag</translation>
    </message>
    <message>
        <source>Friday to Saturday bedtime</source>
        <translation>Schlafenszeit Freitag auf Samstag</translation>
    </message>
    <message>
        <source>Friday to Saturday wake time</source>
        <translation>Weckzeit Freitag auf Samstag</translation>
    </message>
    <message>
        <source>Saturday to Sunday</source>
        <translation>Samstag auf Sonntag</translation>
    </message>
    <message>
        <source>Saturday → Sunday</source>
        <translation>Samstag → Sonntag</translation>
    </message>
    <message>
        <source>Saturday to Sunday alarm</source>
        <translation>Wecker Samstag auf Sonntag</translation>
    </message>
    <message>
        <source>Saturday to Sunday bedtime</source>
        <translation>Schlafenszeit Samstag auf Sonntag</translation>
    </message>
    <message>
        <source>Saturday to Sunday wake time</source>
        <translation>Weckzeit Samstag auf Sonntag</translation>
    </message>
    <message>
        <source>bedtime %1</source>
        <translation>Schlafenszeit %1</translation>
    </message>
    <message>
        <source>wake time %1</source>
        <translation>Weckzeit %1</translation>
    </message>
    <message>
        <source>%1 hrs</source>
        <translation>%1 Std.</translation>
    </message>
</context>
<context>
    <name>GoalsViewController</name>
    <message>
        <source>Goals</source>
        <translation>Ziele</translation>
    </message>
    <message>
        <source>Average sleep</source>
        <translation>Durchschnittlicher Schlaf</translation>
    </message>
    <message>
        <source>Streak in nights</source>
        <translation>Serie in Nächten</translation>
    </message>
    <message>
        <source>Streak</source>
        <translation>Serie</translation>
    </message>
    <message>
        <source>Sleep debt difference</source>
        <translation>Veränderung des Schlafdefizits</translation>
    </message>
    <message>
        <source>Debt difference</source>
        <translation>Defizitveränderung</translation>
    </message>
    <message>
        <source>Sleep log</source>
        <translation>Schlafprotokoll</translation>
    </message>
    <message>
        <source>Night</source>
        <translation>Nacht</translation>
    </message>
    <message>
        <source>Bedtime</source>
        <translation>Schlafenszeit</translation>
    </message>
    <message>
        <source>Wake time</source>
        <translation>Weckzeit</translation>
    </message>
</context>
<context>
    <name>LearnMoreViewController</name>
    <message>
        <source>Learn more</source>
        <translation>Mehr erfahren</translation>
    </message>
    <message>
        <source>Slide to see how you function at each level of rest.</source>
        <translation>Schieben Sie, um zu sehen, wie Sie bei jedem Maß an Erholung funktionieren.</translation>
    </message>
    <message>
        <source>Picture for the percentage</source>
        <translation>Bild zum Prozentwert</translation>
    </message>
    <message>
        <source>50%</source>
        <translation>50%</translation>
    </message>
    <message>
        <source>Percentage</source>
        <translation>Prozentwert</translation>
    </message>
    <message>
        <source>Percentage slider</source>
        <translation>Prozent-Schieberegler</translation>
    </message>
    <message>
        <source>Symptom 8</source>
        <translation>Symptom 8</translation>
    </message>
    <message>
        <source>Symptom</source>
        <translation>Symptom</translation>
    </message>
    <message>
        <source>Explanation 8</source>
        <translation>Explanation 8</translation>
    </message>
    <message>
        <source>Explanation</source>
        <translation>Erklärung</translation>
    </message>
    <message>
        <source>&amp;Why sleep matters</source>
        <translation>&amp;Warum Schlaf wichtig ist</translation>
    </message>
    <message>
        <source>Open the article on why sleep matters</source>
        <translation>Den Artikel öffnen, warum Schlaf wichtig ist</translation>
    </message>
    <message>
        <source>Picture for %1 percent</source>
        <translation>Bild für %1 Prozent</translation>
    </message>
    <message>
        <source>Symptom %1</source>
        <translation>Symptom %1</translation>
    </message>
    <message>
        <source>Explanation %1</source>
        <translation>Erklärung %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Sleep debt, tonight's bedtime and wake time</source>
        <translation>Schlafdefizit, heutige Schlafens- und Weckzeit</translation>
    </message>
    <message>
        <source>Week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>The bedtimes and wake times of each night of the week</source>
        <translation>Die Schlafens- und Weckzeiten jeder Nacht der Woche</translation>
    </message>
    <message>
        <source>Goals</source>
        <translation>Ziele</translation>
    </message>
    <message>
        <source>Sleep goals</source>
        <translation>Schlafziele</translation>
    </message>
    <message>
        <source>Learn</source>
        <translation>Wissen</translation>
    </message>
    <message>
        <source>What too little sleep does</source>
        <translation>Was zu wenig Schlaf bewirkt</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Auto sleep, bedtime alerts, snooze and wanted sleep</source>
        <translation>Automatischer Schlaf, Schlafenszeit-Hinweise, Schlummern und gewünschter Schlaf</translation>
    </message>
    <message>
        <source>Missed notifications</source>
        <translation>Verpasste Benachrichtigungen</translation>
    </message>
    <message>
        <source>Missed while Bedwise was closed</source>
        <translation>Verpasst, während Bedwise geschlossen war</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Dismiss missed notifications</source>
        <translation>Verpasste Benachrichtigungen verwerfen</translation>
    </message>
    <message>
        <source>‹ Week</source>
        <translation>‹ Woche</translation>
    </message>
    <message>
        <source>Back to the week table</source>
        <translation>Zurück zur Wochentabelle</translation>
    </message>
    <message>
        <source>Screen title</source>
        <translation>Bildschirmtitel</translation>
    </message>
    <message>
        <source>Network activity</source>
        <translation>Netzwerkaktivität</translation>
    </message>
    <message>
        <source>Tab bar</source>
        <translation>Reiterleiste</translation>
    </message>
    <message>
        <source>Edit night</source>
        <translation>Nacht bearbeiten</translation>
    </message>
    <message>
        <source>Missed notification</source>
        <translation>Verpasste Benachrichtigung</translation>
    </message>
</context>
<context>
    <name>SettingsViewController</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Auto sleep</source>
        <translation>&amp;Automatischer Schlaf</translation>
    </message>
    <message>
        <source>Auto sleep</source>
        <translation>Automatischer Schlaf</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>AN</translation>
    </message>
    <message>
        <source>Auto sleep state</source>
        <translation>Zustand automatischer Schlaf</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>&amp;Bedtime alerts</source>
        <translation>&amp;Schlafenszeit-Hinweise</translation>
    </message>
    <message>
        <source>Bedtime alerts</source>
        <translation>Schlafenszeit-Hinweise</translation>
    </message>
    <message>
        <source>Bedtime alerts state</source>
        <translation>Zustand Schlafenszeit-Hinweise</translation>
    </message>
    <message>
        <source>Snooze</source>
        <translation>Schlummern</translation>
    </message>
    <message>
        <source>Snooze length in minutes</source>
        <translation>Schlummerdauer in Minuten</translation>
    </message>
    <message>
        <source>Snooze length</source>
        <translation>Schlummerdauer</translation>
    </message>
    <message>
        <source>Wanted sleep</source>
        <translation>Gewünschter Schlaf</translation>
    </message>
    <message>
        <source>Wanted sleep per night</source>
        <translation>Gewünschter Schlaf pro Nacht</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
</context>
<context>
    <name>Stepper</name>
    <message>
        <source>Decrease</source>
        <translation>Verringern</translation>
    </message>
    <message>
        <source>Decrease %1</source>
        <translation>%1 verringern</translation>
    </message>
    <message>
        <source>Increase</source>
        <translation>Erhöhen</translation>
    </message>
    <message>
        <source>Increase %1</source>
        <translation>%1 erhöhen</translation>
    </message>
</context>
<context>
    <name>TimePicker</name>
    <message>
        <source>Time picker</source>
        <translation>Zeitauswahl</translation>
    </message>
</context>
<context>
    <name>TimeTexts</name>
    <message numerus="yes">
        <source>%n hrs</source>
        <translation>
            <numerusform>%n Std.</numerusform><numerusform>%n Std.</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n mins</source>
        <translation>
            <numerusform>%n Min.</numerusform><numerusform>%n Min.</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n Min.</numerusform><numerusform>%n Min.</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n secs</source>
        <translation>
            <numerusform>%n Sek.</numerusform><numerusform>%n Sek.</numerusform></translation>
    </message>
</context>
<context>
    <name>ViewController</name>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Set-up</source>
        <translation>Einrichtung</translation>
    </message>
    <message>
        <source>Bedwise logo</source>
        <translation>Bedwise-Logo</translation>
    </message>
    <message>
        <source>Welcome to Bedwise</source>
        <translation>Willkommen bei Bedwise</translation>
    </message>
    <message>
        <source>Tell us how much sleep you want and how much you usually get. We will work out your sleep balance from there.</source>
        <translation>Sagen Sie uns, wie viel Schlaf Sie sich wünschen und wie viel Sie gewöhnlich bekommen. Daraus berechnen wir Ihre Schlafbilanz.</translation>
    </message>
    <message>
        <source>Sleep you want each night</source>
        <translation>Gewünschter Schlaf pro Nacht</translation>
    </message>
    <message>
        <source>8 hrs 0 min</source>
        <translation>8 hrs 0 min</translation>
    </message>
    <message>
        <source>Wanted sleep amount</source>
        <translation>Gewünschte Schlafmenge</translation>
    </message>
    <message>
        <source>Wanted sleep</source>
        <translation>Gewünschter Schlaf</translation>
    </message>
    <message>
        <source>Sleep you usually get</source>
        <translation>Schlaf, den Sie gewöhnlich bekommen</translation>
    </message>
    <message>
        <source>7 hrs 0 min</source>
        <translation>7 hrs 0 min</translation>
    </message>
    <message>
        <source>Usual sleep amount</source>
        <translation>Gewöhnliche Schlafmenge</translation>
    </message>
    <message>
        <source>Usual sleep</source>
        <translation>Gewöhnlicher Schlaf</translation>
    </message>
    <message>
        <source>CALCULATE</source>
        <translation>BERECHNEN</translation>
    </message>
    <message>
        <source>Finishes the set-up and works out your sleep debt</source>
        <translation>Schließt die Einrichtung ab und berechnet Ihr Schlafdefizit</translation>
    </message>
    <message>
        <source>Tonight</source>
        <translation>Heute Nacht</translation>
    </message>
    <message>
        <source>Sleep Debt = 0 hrs 0 mins</source>
        <translation>Sleep Debt = 0 hrs 0 mins</translation>
    </message>
    <message>
        <source>Sleep debt</source>
        <translation>Schlafdefizit</translation>
    </message>
    <message>
        <source>Functioning at 100%</source>
        <translation>Functioning at 100%</translation>
    </message>
    <message>
        <source>Functioning percentage</source>
        <translation>Leistungsfähigkeit in Prozent</translation>
    </message>
    <message>
        <source>Sleep balance bed graphic</source>
        <translation>Bettgrafik der Schlafbilanz</translation>
    </message>
    <message>
        <source>Bedtime countdown</source>
        <translation>Countdown bis zur Schlafenszeit</translation>
    </message>
    <message>
        <source>Choose bedtime</source>
        <translation>Schlafenszeit wählen</translation>
    </message>
    <message>
        <source>Bedtime</source>
        <translation>Schlafenszeit</translation>
    </message>
    <message>
        <source>BED TIME</source>
        <translation>SCHLAFENSZEIT</translation>
    </message>
    <message>
        <source>WAKE TIME</source>
        <translation>WECKZEIT</translation>
    </message>
    <message>
        <source>Time to set</source>
        <translation>Einzustellende Zeit</translation>
    </message>
    <message>
        <source>Choose wake time</source>
        <translation>Weckzeit wählen</translation>
    </message>
    <message>
        <source>Wake time</source>
        <translation>Weckzeit</translation>
    </message>
    <message>
        <source>SET WAKE TIME</source>
        <translation>WECKZEIT STELLEN</translation>
    </message>
    <message>
        <source>Tonight's time</source>
        <translation>Heutige Zeit</translation>
    </message>
    <message>
        <source>h:mm AP</source>
        <translation>h:mm AP</translation>
    </message>
    <message>
        <source>Bedtime picker</source>
        <translation>Schlafenszeit-Auswahl</translation>
    </message>
    <message>
        <source>Wake time picker</source>
        <translation>Weckzeit-Auswahl</translation>
    </message>
    <message>
        <source>SET</source>
        <translation>STELLEN</translation>
    </message>
    <message>
        <source>Confirms the picked time</source>
        <translation>Bestätigt die gewählte Zeit</translation>
    </message>
    <message>
        <source>Bed</source>
        <translation>Bett</translation>
    </message>
    <message>
        <source>BEDTIME</source>
        <translation>SCHLAFENSZEIT</translation>
    </message>
    <message>
        <source>00:00 PM</source>
        <translation>00:00 PM</translation>
    </message>
    <message>
        <source>Tonight's bedtime</source>
        <translation>Heutige Schlafenszeit</translation>
    </message>
    <message>
        <source>WAKE UP</source>
        <translation>AUFWACHEN</translation>
    </message>
    <message>
        <source>00:00 AM</source>
        <translation>00:00 AM</translation>
    </message>
    <message>
        <source>Tonight's wake time</source>
        <translation>Heutige Weckzeit</translation>
    </message>
    <message>
        <source>Amount of sleep</source>
        <translation>Schlafdauer</translation>
    </message>
    <message>
        <source>SLEEP NOW</source>
        <translation>JETZT SCHLAFEN</translation>
    </message>
    <message>
        <source>Starts sleep mode; needs tonight's wake time</source>
        <translation>Startet den Schlafmodus; braucht die heutige Weckzeit</translation>
    </message>
    <message>
        <source>Sleep mode</source>
        <translation>Schlafmodus</translation>
    </message>
    <message>
        <source>Sleeping animation</source>
        <translation>Schlaf-Animation</translation>
    </message>
    <message>
        <source>Current time</source>
        <translation>Aktuelle Uhrzeit</translation>
    </message>
    <message>
        <source>Time until wake-up</source>
        <translation>Zeit bis zum Aufwachen</translation>
    </message>
    <message>
        <source>until your alarm</source>
        <translation>bis zu Ihrem Wecker</translation>
    </message>
    <message>
        <source>I'M AWAKE</source>
        <translation>ICH BIN WACH</translation>
    </message>
    <message>
        <source>Ends sleep mode</source>
        <translation>Beendet den Schlafmodus</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <translation>%1 %2 %3</translation>
    </message>
    <message>
        <source>Bedtime in %1</source>
        <translation>Schlafenszeit in %1</translation>
    </message>
</context>
</TS>