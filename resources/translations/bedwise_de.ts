<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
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
        <source>Sunday to Monday</source>
        <translation>Sonntag auf Montag</translation>
    </message>
    <message>
        <source>Sunday → Monday</source>
        <translation>Sonntag → Montag</translation>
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
        <source>11:30pm</source>
        <translation>11:30pm</translation>
    </message>
    <message>
        <source>Sunday to Monday bedtime</source>
        <translation>Schlafenszeit Sonntag auf Montag</translation>
    </message>
    <message>
        <source>→</source>
        <translation>→</translation>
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
        <source>Skip the next alarm</source>
        <translation>Nächsten Wecker überspringen</translation>
    </message>
    <message>
        <source>Pause until</source>
        <translation>Pausieren bis</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausieren</translation>
    </message>
    <message>
        <source>Pause the alarms until the chosen day</source>
        <translation>Wecker bis zum gewählten Tag pausieren</translation>
    </message>
    <message>
        <source>Alarms paused</source>
        <translation>Wecker pausiert</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Resume the alarms</source>
        <translation>Wecker fortsetzen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Edit Monday to Tuesday</source>
        <translation>Montag auf Dienstag bearbeiten</translation>
    </message>
    <message>
        <source>Monday to Tuesday hours of sleep</source>
        <translation>Schlafstunden Montag auf Dienstag</translation>
    </message>
    <message>
        <source>Edit Tuesday to Wednesday</source>
        <translation>Dienstag auf Mittwoch bearbeiten</translation>
    </message>
    <message>
        <source>Tuesday to Wednesday hours of sleep</source>
        <translation>Schlafstunden Dienstag auf Mittwoch</translation>
    </message>
    <message>
        <source>Edit Wednesday to Thursday</source>
        <translation>Mittwoch auf Donnerstag bearbeiten</translation>
    </message>
    <message>
        <source>Wednesday to Thursday hours of sleep</source>
        <translation>Schlafstunden Mittwoch auf Donnerstag</translation>
    </message>
    <message>
        <source>Edit Thursday to Friday</source>
        <translation>Donnerstag auf Freitag bearbeiten</translation>
    </message>
    <message>
        <source>Thursday to Friday hours of sleep</source>
        <translation>Schlafstunden Donnerstag auf Freitag</translation>
    </message>
    <message>
        <source>Edit Friday to Saturday</source>
        <translation>Freitag auf Samstag bearbeiten</translation>
    </message>
    <message>
        <source>Friday to Saturday hours of sleep</source>
        <translation>Schlafstunden Freitag auf Samstag</translation>
    </message>
    <message>
        <source>Edit Saturday to Sunday</source>
        <translation>Samstag auf Sonntag bearbeiten</translation>
    </message>
    <message>
        <source>Saturday to Sunday hours of sleep</source>
        <translation>Schlafstunden Samstag auf Sonntag</translation>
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
        <source>Sleep debt difference</source>
        <translation>Veränderung des Schlafdefizits</translation>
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
    <message>
        <source>Average sleep (last 14 nights)</source>
        <translation>Schlaf im Schnitt (letzte 14 Nächte)</translation>
    </message>
    <message>
        <source>Nights in a row at your wanted sleep</source>
        <translation>Nächte in Folge mit Ihrem Wunschschlaf</translation>
    </message>
    <message>
        <source>Sleep debt against the week before</source>
        <translation>Schlafschuld gegenüber der Vorwoche</translation>
    </message>
    <message>
        <source>About the goals</source>
        <translation>Zu den Zielen</translation>
    </message>
</context>
<context>
    <name>HistoryViewController</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Tap a night to see its times.</source>
        <translation>Tippen Sie auf eine Nacht, um ihre Zeiten zu sehen.</translation>
    </message>
    <message>
        <source>Selected night</source>
        <translation>Gewählte Nacht</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>Diagramm</translation>
    </message>
    <message>
        <source>Show the nights as a chart</source>
        <translation>Die Nächte als Diagramm zeigen</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Tabelle</translation>
    </message>
    <message>
        <source>Show the nights as a table</source>
        <translation>Die Nächte als Tabelle zeigen</translation>
    </message>
    <message>
        <source>The last fourteen nights</source>
        <translation>Die letzten vierzehn Nächte</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sicherung</translation>
    </message>
    <message>
        <source>Export backup</source>
        <translation>Sicherung exportieren</translation>
    </message>
    <message>
        <source>Export the whole record to a JSON backup file</source>
        <translation>Die ganze Aufzeichnung in eine JSON-Sicherungsdatei exportieren</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>Export the history to a CSV file</source>
        <translation>Den Verlauf in eine CSV-Datei exportieren</translation>
    </message>
    <message>
        <source>Import backup</source>
        <translation>Sicherung importieren</translation>
    </message>
    <message>
        <source>Import a JSON backup in place of the record</source>
        <translation>Eine JSON-Sicherung anstelle der Aufzeichnung importieren</translation>
    </message>
    <message>
        <source>Backup status</source>
        <translation>Stand der Sicherung</translation>
    </message>
    <message>
        <source>2 weeks</source>
        <translation>2 Wochen</translation>
    </message>
    <message>
        <source>Show the last two weeks</source>
        <translation>Die letzten zwei Wochen zeigen</translation>
    </message>
    <message>
        <source>3 months</source>
        <translation>3 Monate</translation>
    </message>
    <message>
        <source>Show the last three months</source>
        <translation>Die letzten drei Monate zeigen</translation>
    </message>
    <message>
        <source>A year</source>
        <translation>Ein Jahr</translation>
    </message>
    <message>
        <source>Show the last year</source>
        <translation>Das letzte Jahr zeigen</translation>
    </message>
    <message>
        <source>Sleep debt of these nights</source>
        <translation>Schlafdefizit dieser Nächte</translation>
    </message>
    <message>
        <source>Solid: slept · grey: set-up night · dashed outline: planned · crossed: not slept · dotted: no night</source>
        <translation>Voll: geschlafen · grau: Nacht der Einrichtung · gestrichelt: geplant · durchgestrichen: nicht geschlafen · gepunktet: keine Nacht</translation>
    </message>
    <message>
        <source>Key to the chart</source>
        <translation>Legende des Diagramms</translation>
    </message>
    <message>
        <source>Correct the selected night</source>
        <translation>Die gewählte Nacht berichtigen</translation>
    </message>
    <message>
        <source>Bedtime</source>
        <translation>Schlafenszeit</translation>
    </message>
    <message>
        <source>Bedtime of the selected night</source>
        <translation>Schlafenszeit der gewählten Nacht</translation>
    </message>
    <message>
        <source>Wake time</source>
        <translation>Weckzeit</translation>
    </message>
    <message>
        <source>Wake time of the selected night</source>
        <translation>Weckzeit der gewählten Nacht</translation>
    </message>
    <message>
        <source>Save times</source>
        <translation>Zeiten speichern</translation>
    </message>
    <message>
        <source>Save these times for the selected night</source>
        <translation>Diese Zeiten für die gewählte Nacht speichern</translation>
    </message>
    <message>
        <source>Not slept</source>
        <translation>Nicht geschlafen</translation>
    </message>
    <message>
        <source>The selected night was not slept</source>
        <translation>Die gewählte Nacht wurde nicht geschlafen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Undo the last correction</source>
        <translation>Die letzte Berichtigung rückgängig machen</translation>
    </message>
</context>
<context>
    <name>LearnMoreViewController</name>
    <message>
        <source>Learn more</source>
        <translation>Mehr erfahren</translation>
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
        <source>Symptom</source>
        <translation>Symptom</translation>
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
        <source>Home shows how well you function, from the sleep you owe. Slide to read what each level means for attention, mood and health. This is general information, not medical advice: if you are tired however much you sleep, talk to a doctor.</source>
        <translation>Die Startseite zeigt, wie gut Sie bei Ihrer Schlafschuld funktionieren. Schieben Sie den Regler, um zu lesen, was jede Stufe für Aufmerksamkeit, Stimmung und Gesundheit bedeutet. Das sind allgemeine Hinweise, kein ärztlicher Rat: Wenn Sie müde sind, egal wie viel Sie schlafen, sprechen Sie mit einer Ärztin oder einem Arzt.</translation>
    </message>
    <message>
        <source>Where the article button leads</source>
        <translation>Wohin der Artikel-Knopf führt</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>‹ Week</source>
        <translation>‹ Woche</translation>
    </message>
    <message>
        <source>Back to the week table</source>
        <translation>Zurück zur Wochentabelle</translation>
    </message>
    <message>
        <source>Edit night</source>
        <translation>Nacht bearbeiten</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Sleep debt, tonight&apos;s bedtime and wake time</source>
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
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>The last fourteen nights, and backups of the record</source>
        <translation>Die letzten vierzehn Nächte und Sicherungen der Aufzeichnung</translation>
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
        <source>Other devices</source>
        <translation>Andere Geräte</translation>
    </message>
    <message>
        <source>About other devices</source>
        <translation>Über andere Geräte</translation>
    </message>
    <message>
        <source>Use this schedule on another device</source>
        <translation>Diesen Schlafplan auf einem anderen Gerät nutzen</translation>
    </message>
    <message>
        <source>On the other device, open Settings, choose “Use another device&apos;s schedule” and type this device&apos;s code:</source>
        <translation>Öffnen Sie auf dem anderen Gerät die Einstellungen, wählen Sie „Schlafplan eines anderen Geräts nutzen“ und geben Sie den Code dieses Geräts ein:</translation>
    </message>
    <message>
        <source>This device&apos;s code</source>
        <translation>Code dieses Geräts</translation>
    </message>
    <message>
        <source>Copy code</source>
        <translation>Code kopieren</translation>
    </message>
    <message>
        <source>Copy this device&apos;s code</source>
        <translation>Den Code dieses Geräts kopieren</translation>
    </message>
    <message>
        <source>Use another device&apos;s schedule</source>
        <translation>Schlafplan eines anderen Geräts nutzen</translation>
    </message>
    <message>
        <source>The other device&apos;s code</source>
        <translation>Code des anderen Geräts</translation>
    </message>
    <message>
        <source>Check code</source>
        <translation>Code prüfen</translation>
    </message>
    <message>
        <source>Check the other device&apos;s code</source>
        <translation>Den Code des anderen Geräts prüfen</translation>
    </message>
    <message>
        <source>Other device&apos;s schedule</source>
        <translation>Schlafplan des anderen Geräts</translation>
    </message>
    <message>
        <source>Changes are kept as you make them.</source>
        <translation>Änderungen gelten sofort.</translation>
    </message>
    <message>
        <source>How changes are kept</source>
        <translation>Wie Änderungen gespeichert werden</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Undo changes</source>
        <translation>Änderungen rückgängig machen</translation>
    </message>
    <message>
        <source>Puts back the settings as they were when you opened this screen</source>
        <translation>Stellt die Einstellungen wieder her, wie sie beim Öffnen dieser Seite waren</translation>
    </message>
</context>
<context>
    <name>TimeTexts</name>
    <message numerus="yes">
        <source>%n hrs</source>
        <translation>
            <numerusform>%n Std.</numerusform>
            <numerusform>%n Std.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n mins</source>
        <translation>
            <numerusform>%n Min.</numerusform>
            <numerusform>%n Min.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n Min.</numerusform>
            <numerusform>%n Min.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n secs</source>
        <translation>
            <numerusform>%n Sek.</numerusform>
            <numerusform>%n Sek.</numerusform>
        </translation>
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
        <translation>8 Std. 0 Min.</translation>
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
        <translation>7 Std. 0 Min.</translation>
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
        <translation>Schlafdefizit = 0 Std. 0 Min.</translation>
    </message>
    <message>
        <source>Sleep debt</source>
        <translation>Schlafdefizit</translation>
    </message>
    <message>
        <source>Functioning at 100%</source>
        <translation>Leistungsfähigkeit 100 %</translation>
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
        <source>Choose wake time</source>
        <translation>Weckzeit wählen</translation>
    </message>
    <message>
        <source>Wake time</source>
        <translation>Weckzeit</translation>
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
        <source>Tonight&apos;s bedtime</source>
        <translation>Heutige Schlafenszeit</translation>
    </message>
    <message>
        <source>WAKE UP</source>
        <translation>AUFWACHEN</translation>
    </message>
    <message>
        <source>Tonight&apos;s wake time</source>
        <translation>Heutige Weckzeit</translation>
    </message>
    <message>
        <source>Amount of sleep</source>
        <translation>Schlafdauer</translation>
    </message>
    <message>
        <source>No alarm set</source>
        <translation>Kein Wecker gestellt</translation>
    </message>
    <message>
        <source>Next alarm</source>
        <translation>Nächster Wecker</translation>
    </message>
    <message>
        <source>SLEEP NOW</source>
        <translation>JETZT SCHLAFEN</translation>
    </message>
    <message>
        <source>Starts sleep mode; needs tonight&apos;s wake time</source>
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
        <source>I&apos;M AWAKE</source>
        <translation>ICH BIN WACH</translation>
    </message>
    <message>
        <source>Ends sleep mode</source>
        <translation>Beendet den Schlafmodus</translation>
    </message>
    <message>
        <source>Not set yet</source>
        <translation>Noch nicht gewählt</translation>
    </message>
</context>
<context>
    <name>bedwise::app::AlarmCare</name>
    <message>
        <source>Your %1 alarm can&apos;t ring while this computer sleeps. Keep it awake or plugged in with the lid open.</source>
        <extracomment>%1 is the alarm&apos;s time, &quot;7:00 AM&quot;</extracomment>
        <translation>Ihr Wecker um %1 kann nicht klingeln, während dieser Computer schläft. Lassen Sie ihn wach oder am Strom mit geöffnetem Deckel.</translation>
    </message>
    <message>
        <source>Bedwise: the alarm needs this computer awake</source>
        <translation>Bedwise: Der Wecker braucht diesen Computer wach</translation>
    </message>
    <message>
        <source>Bedwise starts at login</source>
        <translation>Bedwise startet bei der Anmeldung</translation>
    </message>
    <message>
        <source>So that your alarm rings after a restart, Bedwise now starts in the background when you log in. To stop this, turn off “Ring alarms when Bedwise is closed” in Settings.</source>
        <translation>Damit Ihr Wecker auch nach einem Neustart klingelt, startet Bedwise jetzt bei Ihrer Anmeldung im Hintergrund. Um das abzustellen, schalten Sie „Wecker klingeln, wenn Bedwise geschlossen ist“ in den Einstellungen aus.</translation>
    </message>
    <message>
        <source>no place for an autostart entry</source>
        <translation>kein Ort für einen Autostart-Eintrag</translation>
    </message>
</context>
<context>
    <name>bedwise::app::AlarmSound</name>
    <message>
        <source>the file is larger than 16 MB</source>
        <translation>die Datei ist größer als 16 MB</translation>
    </message>
    <message>
        <source>no sound file is chosen</source>
        <translation>keine Klangdatei gewählt</translation>
    </message>
</context>
<context>
    <name>bedwise::app::AppDelegate</name>
    <message>
        <source>Alert</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>bedwise::app::MainWindow</name>
    <message>
        <source>Missed notifications</source>
        <translation>Verpasste Benachrichtigungen</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>Verpasst</translation>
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
        <source>Network activity</source>
        <translation>Netzwerkaktivität</translation>
    </message>
    <message>
        <source>Tab bar</source>
        <translation>Reiterleiste</translation>
    </message>
    <message>
        <source>Missed notification</source>
        <translation>Verpasste Benachrichtigung</translation>
    </message>
</context>
<context>
    <name>bedwise::app::NotificationPresenter</name>
    <message>
        <source>Bedwise: missed</source>
        <translation>Bedwise: verpasst</translation>
    </message>
    <message>
        <source>Go To App</source>
        <translation>Zur App</translation>
    </message>
    <message numerus="yes">
        <source>Snooze %n mins</source>
        <translation>
            <numerusform>%n Min. schlummern</numerusform>
            <numerusform>%n Min. schlummern</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Alert</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>No sound: this computer has no sound device to play the alarm on.</source>
        <extracomment>Added to the ringing alarm when no sound device can play it</extracomment>
        <translation>Kein Ton: Dieser Computer hat kein Audiogerät, auf dem der Wecker klingen kann.</translation>
    </message>
</context>
<context>
    <name>bedwise::app::QuitPolicy</name>
    <message>
        <source>The alarm is ringing. Quitting stops it.</source>
        <translation>Der Wecker klingelt. Beenden schaltet ihn aus.</translation>
    </message>
    <message>
        <source>The reminder at %1 will not ring while Bedwise is not running.</source>
        <translation>Die Erinnerung um %1 kommt nicht, solange Bedwise nicht läuft.</translation>
    </message>
    <message>
        <source>The alarm at %1 will not ring while Bedwise is not running.</source>
        <translation>Der Wecker um %1 klingelt nicht, solange Bedwise nicht läuft.</translation>
    </message>
    <message>
        <source>Quit Bedwise?</source>
        <translation>Bedwise beenden?</translation>
    </message>
    <message>
        <source>Keep Running</source>
        <translation>Weiterlaufen lassen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Bedwise keeps running to ring your alarms.</source>
        <translation>Bedwise läuft weiter, damit Ihre Wecker klingeln.</translation>
    </message>
    <message>
        <source>Bedwise keeps running to ring the reminder at %1.</source>
        <translation>Bedwise läuft weiter, um Sie um %1 zu erinnern.</translation>
    </message>
    <message>
        <source>Bedwise keeps running to ring the alarm at %1.</source>
        <translation>Bedwise läuft weiter, damit der Wecker um %1 klingelt.</translation>
    </message>
    <message>
        <source>To quit it, choose Quit Bedwise in its tray menu, press Ctrl+Q in its window, or run: bedwise --quit</source>
        <translation>Zum Beenden wählen Sie „Bedwise beenden“ im Menü seines Symbols in der Leiste, drücken Strg+Q in seinem Fenster oder führen aus: bedwise --quit</translation>
    </message>
    <message>
        <source>To quit it, open Bedwise and press Ctrl+Q, or run: bedwise --quit</source>
        <translation>Zum Beenden öffnen Sie Bedwise und drücken Strg+Q oder führen aus: bedwise --quit</translation>
    </message>
    <message>
        <source>Bedwise keeps running</source>
        <translation>Bedwise läuft weiter</translation>
    </message>
</context>
<context>
    <name>bedwise::app::RecordLink</name>
    <message>
        <source>wanted sleep</source>
        <translation>gewünschter Schlaf</translation>
    </message>
    <message>
        <source>sleep debt</source>
        <translation>Schlafdefizit</translation>
    </message>
    <message>
        <source>sleep history</source>
        <translation>Schlafverlauf</translation>
    </message>
    <message>
        <source>tonight&apos;s times</source>
        <translation>heutige Zeiten</translation>
    </message>
    <message>
        <source>sleep mode</source>
        <translation>Schlafmodus</translation>
    </message>
    <message>
        <source>set-up</source>
        <translation>Einrichtung</translation>
    </message>
    <message>
        <source>week alarms</source>
        <translation>Wochenwecker</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>These changes have not reached %1 yet: %2. They are kept on this device and saved when Bedwise next reaches it.</source>
        <extracomment>%1 is the record service (&quot;the record service at example.org&quot;), %2 a list: &quot;wanted sleep, settings&quot;</extracomment>
        <translation>Diese Änderungen haben %1 noch nicht erreicht: %2. Sie bleiben auf diesem Gerät und werden gespeichert, sobald Bedwise den Dienst wieder erreicht.</translation>
    </message>
    <message>
        <source>Bedwise quit before these changes reached %1, so they are lost: %2.</source>
        <extracomment>%1 is the record service (&quot;the record service at example.org&quot;), %2 a list: &quot;wanted sleep, settings&quot;</extracomment>
        <translation>Bedwise wurde beendet, bevor diese Änderungen gespeichert waren (%1); sie sind verloren: %2.</translation>
    </message>
</context>
<context>
    <name>bedwise::app::ServiceBanner</name>
    <message>
        <source>the built-in record service</source>
        <translation>der eingebaute Aufzeichnungsdienst</translation>
    </message>
    <message>
        <source>the record service at %1</source>
        <translation>der Aufzeichnungsdienst auf %1</translation>
    </message>
    <message>
        <source>Record service</source>
        <translation>Aufzeichnungsdienst</translation>
    </message>
    <message>
        <source>Record service problem</source>
        <translation>Problem mit dem Aufzeichnungsdienst</translation>
    </message>
    <message>
        <source>Can&apos;t reach %1. Changes are kept on this device and saved when the service answers.</source>
        <translation>%1 ist nicht erreichbar. Änderungen bleiben auf diesem Gerät und werden gespeichert, sobald der Dienst antwortet.</translation>
    </message>
    <message>
        <source>%1 is not answering. Changes are kept on this device and saved when the service answers.</source>
        <translation>%1 antwortet nicht. Änderungen bleiben auf diesem Gerät und werden gespeichert, sobald der Dienst antwortet.</translation>
    </message>
    <message>
        <source>A change could not be saved to %1%2. It is kept on this device and sent again with the next change.</source>
        <translation>Eine Änderung konnte nicht in %1 gespeichert werden%2. Sie bleibt auf diesem Gerät und wird mit der nächsten Änderung erneut gesendet.</translation>
    </message>
    <message>
        <source>The record service&apos;s certificate is not trusted: %1</source>
        <extracomment>%1 is why, as the TLS library says it: &quot;self-signed certificate&quot;</extracomment>
        <translation>Dem Zertifikat des Aufzeichnungsdienstes wird nicht vertraut: %1</translation>
    </message>
    <message>
        <source>Another device had changed %1 too; the change made here replaced it.</source>
        <extracomment>%1 names what was changed on both devices: &quot;tonight&apos;s times, settings&quot;</extracomment>
        <translation>Ein anderes Gerät hatte %1 ebenfalls geändert; die Änderung von hier hat sie ersetzt.</translation>
    </message>
</context>
<context>
    <name>bedwise::app::Shell</name>
    <message>
        <source>Changes not saved</source>
        <translation>Änderungen nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>bedwise::app::Tray</name>
    <message>
        <source>Show Bedwise</source>
        <translation>Bedwise zeigen</translation>
    </message>
    <message>
        <source>Skip the next alarm</source>
        <translation>Nächsten Wecker überspringen</translation>
    </message>
    <message>
        <source>Skip the next alarm (%1 %2)</source>
        <translation>Nächsten Wecker auslassen (%1 %2)</translation>
    </message>
    <message>
        <source>Quit Bedwise</source>
        <translation>Bedwise beenden</translation>
    </message>
</context>
<context>
    <name>bedwise::history::HistoryChartView</name>
    <message>
        <source>Chart of the last fourteen nights</source>
        <translation>Diagramm der letzten vierzehn Nächte</translation>
    </message>
    <message>
        <source>Use the left and right arrow keys to hear each night.</source>
        <translation>Mit den Pfeiltasten links und rechts hören Sie jede Nacht.</translation>
    </message>
    <message>
        <source>- - wanted</source>
        <translation>- - gewünscht</translation>
    </message>
</context>
<context>
    <name>bedwise::history::HistoryTexts</name>
    <message>
        <source>S</source>
        <comment>Sunday</comment>
        <translation>S</translation>
    </message>
    <message>
        <source>M</source>
        <comment>Monday</comment>
        <translation>M</translation>
    </message>
    <message>
        <source>T</source>
        <comment>Tuesday</comment>
        <translation>D</translation>
    </message>
    <message>
        <source>W</source>
        <comment>Wednesday</comment>
        <translation>M</translation>
    </message>
    <message>
        <source>T</source>
        <comment>Thursday</comment>
        <translation>D</translation>
    </message>
    <message>
        <source>F</source>
        <comment>Friday</comment>
        <translation>F</translation>
    </message>
    <message>
        <source>S</source>
        <comment>Saturday</comment>
        <translation>S</translation>
    </message>
    <message>
        <source>Sun</source>
        <translation>So</translation>
    </message>
    <message>
        <source>Mon</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Jan</source>
        <translation>Jan.</translation>
    </message>
    <message>
        <source>Feb</source>
        <translation>Feb.</translation>
    </message>
    <message>
        <source>Mar</source>
        <translation>März</translation>
    </message>
    <message>
        <source>Apr</source>
        <translation>Apr.</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>Jun</source>
        <translation>Juni</translation>
    </message>
    <message>
        <source>Jul</source>
        <translation>Juli</translation>
    </message>
    <message>
        <source>Aug</source>
        <translation>Aug.</translation>
    </message>
    <message>
        <source>Sep</source>
        <translation>Sept.</translation>
    </message>
    <message>
        <source>Oct</source>
        <translation>Okt.</translation>
    </message>
    <message>
        <source>Nov</source>
        <translation>Nov.</translation>
    </message>
    <message>
        <source>Dec</source>
        <translation>Dez.</translation>
    </message>
    <message>
        <source>Bed and wake times</source>
        <translation>Schlafens- und Weckzeiten</translation>
    </message>
    <message>
        <source>Hours slept</source>
        <translation>Geschlafene Stunden</translation>
    </message>
    <message>
        <source>Sleep debt</source>
        <translation>Schlafdefizit</translation>
    </message>
    <message>
        <source>%1 h</source>
        <extracomment>An axis label in hours: &quot;8 h&quot;</extracomment>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <extracomment>Weekday, day of the month and month of a night: &quot;Mon 14 Dec&quot;</extracomment>
        <translation>%1, %2. %3</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <extracomment>Hours and minutes: &quot;8 hrs 0 mins&quot;</extracomment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>No night recorded</source>
        <translation>Keine Nacht erfasst</translation>
    </message>
    <message>
        <source>Night %1</source>
        <extracomment>A night without a date, by its place among the fourteen</extracomment>
        <translation>Nacht %1</translation>
    </message>
    <message>
        <source>%1: %2 to %3, %4</source>
        <extracomment>Date, bedtime, wake time, hours slept: &quot;Mon 14 Dec: 11:00 PM to 7:00 AM, 8 hrs 0 mins&quot;</extracomment>
        <translation>%1: %2 bis %3, %4</translation>
    </message>
    <message>
        <source>%1: %2 to %3, not counted in the sleep debt</source>
        <translation>%1: %2 bis %3, nicht im Schlafdefizit gezählt</translation>
    </message>
    <message>
        <source>%1: no night recorded</source>
        <translation>%1: keine Nacht erfasst</translation>
    </message>
    <message>
        <source>Slept</source>
        <translation>Geschlafen</translation>
    </message>
    <message>
        <source>Planned, not slept yet</source>
        <translation>Geplant, noch nicht geschlafen</translation>
    </message>
    <message>
        <source>Not slept</source>
        <translation>Nicht geschlafen</translation>
    </message>
    <message>
        <source>Set-up night (not a real one)</source>
        <translation>Nacht der Einrichtung (keine echte)</translation>
    </message>
    <message>
        <source>Chart of the last fourteen nights</source>
        <translation>Diagramm der letzten vierzehn Nächte</translation>
    </message>
    <message>
        <source>Chart of the last %1 nights</source>
        <translation>Diagramm der letzten %1 Nächte</translation>
    </message>
    <message>
        <source>The last fourteen nights</source>
        <translation>Die letzten vierzehn Nächte</translation>
    </message>
    <message>
        <source>The last %1 nights</source>
        <translation>Die letzten %1 Nächte</translation>
    </message>
    <message>
        <source>Debt over the last 14 nights (as on Home): %1</source>
        <extracomment>The sleep debt of the two weeks&apos; view, the figure the Home screen shows</extracomment>
        <translation>Defizit über die letzten 14 Nächte (wie auf der Startseite): %1</translation>
    </message>
    <message>
        <source>Over these %1 nights: %2 of debt, from %3 nights slept or set up (not slept, planned and missing nights left out)</source>
        <extracomment>The debt of a long view and what it weighs</extracomment>
        <translation>Über diese %1 Nächte: %2 Defizit, aus %3 geschlafenen oder eingerichteten Nächten (nicht geschlafene, geplante und fehlende Nächte ausgenommen)</translation>
    </message>
    <message>
        <source>%1: planned %2 to %3, not slept yet</source>
        <extracomment>A night chosen but not over yet: &quot;Mon 14 Dec: planned 11:00 PM to 7:00 AM, not slept yet&quot;</extracomment>
        <translation>%1: geplant %2 bis %3, noch nicht geschlafen</translation>
    </message>
    <message>
        <source>%1: planned, not slept yet</source>
        <translation>%1: geplant, noch nicht geschlafen</translation>
    </message>
    <message>
        <source>%1: marked not slept</source>
        <translation>%1: als nicht geschlafen markiert</translation>
    </message>
    <message>
        <source>%1: set-up night, %2 to %3 (not a real one)</source>
        <translation>%1: Nacht der Einrichtung, %2 bis %3 (keine echte)</translation>
    </message>
</context>
<context>
    <name>bedwise::platform::ActivityIndicator</name>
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
    <name>bedwise::platform::Alert</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>bedwise::platform::DeviceIdentity</name>
    <message>
        <source>%1 is not a device identifier</source>
        <translation>%1 ist keine Gerätekennung</translation>
    </message>
    <message>
        <source>the device identifier in %1 cannot be read or kept</source>
        <translation>die Gerätekennung in %1 kann nicht gelesen oder aufbewahrt werden</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>bedwise::platform::NotificationTexts</name>
    <message>
        <source>Sleep time</source>
        <translation>Schlafenszeit</translation>
    </message>
    <message>
        <source>Less than 30 mins until bedtime!</source>
        <translation>Weniger als 30 Min. bis zur Schlafenszeit!</translation>
    </message>
    <message>
        <source>Wake Up Time!</source>
        <translation>Zeit zum Aufwachen!</translation>
    </message>
    <message>
        <source>Go To App</source>
        <translation>Zur App</translation>
    </message>
    <message>
        <source>%1 (due %2)</source>
        <extracomment>A notification that was due while Bedwise was not running: &quot;Wake Up Time! (due 7:00 AM)&quot;</extracomment>
        <translation>%1 (fällig um %2)</translation>
    </message>
    <message>
        <source>%1 (late: was due %2)</source>
        <extracomment>A notification delivered when the computer woke after its time: &quot;Wake Up Time! (late: was due 7:00 AM)&quot;</extracomment>
        <translation>%1 (verspätet: war fällig um %2)</translation>
    </message>
</context>
<context>
    <name>bedwise::platform::Stepper</name>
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
    <name>bedwise::platform::TimePicker</name>
    <message>
        <source>Time picker</source>
        <translation>Zeitauswahl</translation>
    </message>
</context>
<context>
    <name>bedwise::record::Message</name>
    <message>
        <source>%1 must be a whole number</source>
        <translation>%1 muss eine ganze Zahl sein</translation>
    </message>
    <message>
        <source>%1 must be a number</source>
        <translation>%1 muss eine Zahl sein</translation>
    </message>
    <message>
        <source>%1 must lie from 0 to under 60 minutes</source>
        <translation>%1 muss zwischen 0 und unter 60 Minuten liegen</translation>
    </message>
    <message>
        <source>%1 must be a list of dates</source>
        <translation>%1 muss eine Liste von Datumsangaben sein</translation>
    </message>
    <message>
        <source>%1 entry %2 is not a date</source>
        <translation>Eintrag %2 von %1 ist kein Datum</translation>
    </message>
    <message>
        <source>%1 must be a list of 7 alarm texts</source>
        <translation>%1 muss eine Liste von 7 Weckertexten sein</translation>
    </message>
    <message>
        <source>%1 entry %2 is not an alarm text like &quot;1130007300&quot;</source>
        <translation>Eintrag %2 von %1 ist kein Weckertext wie „1130007300“</translation>
    </message>
    <message>
        <source>the file is too large to be a Bedwise backup</source>
        <translation>die Datei ist zu groß für eine Bedwise-Sicherung</translation>
    </message>
    <message>
        <source>the file is not JSON</source>
        <translation>die Datei ist kein JSON</translation>
    </message>
    <message>
        <source>the file is not JSON: %1</source>
        <translation>die Datei ist kein JSON: %1</translation>
    </message>
    <message>
        <source>the file is not a Bedwise backup</source>
        <translation>die Datei ist keine Bedwise-Sicherung</translation>
    </message>
    <message>
        <source>the backup is of version %1; this Bedwise reads version %2</source>
        <translation>die Sicherung hat Version %1; dieses Bedwise liest Version %2</translation>
    </message>
    <message>
        <source>unknown entry %1</source>
        <translation>unbekannter Eintrag %1</translation>
    </message>
    <message>
        <source>the backup holds no record</source>
        <translation>die Sicherung enthält keine Aufzeichnung</translation>
    </message>
    <message>
        <source>the record holds an unknown key %1</source>
        <translation>die Aufzeichnung enthält einen unbekannten Schlüssel %1</translation>
    </message>
    <message>
        <source>the record lacks the key %1</source>
        <translation>der Aufzeichnung fehlt der Schlüssel %1</translation>
    </message>
    <message>
        <source>the wanted sleep must lie between 0 and 24 hours</source>
        <translation>der gewünschte Schlaf muss zwischen 0 und 24 Stunden liegen</translation>
    </message>
    <message>
        <source>%1 holds %2 dates; a set-up record has 14</source>
        <translation>%1 enthält %2 Datumsangaben; eine eingerichtete Aufzeichnung hat 14</translation>
    </message>
    <message>
        <source>%1 holds %2 dates; a record has none before its set-up, or 14</source>
        <translation>%1 enthält %2 Datumsangaben; eine Aufzeichnung hat vor ihrer Einrichtung keine, danach 14</translation>
    </message>
    <message>
        <source>bedtimes and waketimes must hold the same number of dates</source>
        <translation>bedtimes und waketimes müssen gleich viele Datumsangaben enthalten</translation>
    </message>
    <message>
        <source>The record could not be read from the record service; check the connection and try again.</source>
        <translation>Die Aufzeichnung konnte nicht vom Aufzeichnungsdienst gelesen werden; prüfen Sie die Verbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>This device has no record yet; nothing was exported.</source>
        <translation>Dieses Gerät hat noch keine Aufzeichnung; nichts wurde exportiert.</translation>
    </message>
    <message>
        <source>Nothing was exported: %1.</source>
        <translation>Nichts wurde exportiert: %1.</translation>
    </message>
    <message>
        <source>The record was exported to %1.</source>
        <translation>Die Aufzeichnung wurde nach %1 exportiert.</translation>
    </message>
    <message>
        <source>The history was exported to %1.</source>
        <translation>Der Verlauf wurde nach %1 exportiert.</translation>
    </message>
    <message>
        <source>Import refused: %1. Nothing was changed.</source>
        <translation>Import abgelehnt: %1. Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>Import refused: the current record could not be kept first (%1). Nothing was changed.</source>
        <translation>Import abgelehnt: Die aktuelle Aufzeichnung konnte nicht zuerst aufbewahrt werden (%1). Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>%1 Nothing was changed.</source>
        <translation>%1 Nichts wurde geändert.</translation>
    </message>
    <message>
        <source>The record service did not take the import; the record is as it was.</source>
        <translation>Der Aufzeichnungsdienst hat den Import nicht übernommen; die Aufzeichnung ist unverändert.</translation>
    </message>
    <message>
        <source>The record service did not take the import, or could not be read back to make sure.</source>
        <translation>Der Aufzeichnungsdienst hat den Import nicht übernommen, oder er ließ sich zur Kontrolle nicht zurücklesen.</translation>
    </message>
    <message>
        <source>%1 The record from before is kept in %2.</source>
        <translation>%1 Die vorherige Aufzeichnung ist in %2 aufbewahrt.</translation>
    </message>
    <message>
        <source>Imported %1.</source>
        <translation>%1 importiert.</translation>
    </message>
    <message>
        <source>Imported %1. The record from before is kept in %2; import that file to undo.</source>
        <translation>%1 importiert. Die vorherige Aufzeichnung ist in %2 aufbewahrt; importieren Sie diese Datei, um den Import rückgängig zu machen.</translation>
    </message>
    <message>
        <source>%1 is not a night like &quot;1765771200 1765800000 - - passed&quot;</source>
        <translation>%1 ist keine Nacht wie „1765771200 1765800000 - - passed“</translation>
    </message>
    <message>
        <source>%1 must be a list of 7 whole numbers</source>
        <translation>%1 muss eine Liste von 7 ganzen Zahlen sein</translation>
    </message>
    <message>
        <source>%1 must be a date</source>
        <translation>%1 muss ein Datum sein</translation>
    </message>
    <message>
        <source>snooze must lie from 1 to 60 minutes</source>
        <translation>snooze muss zwischen 1 und 60 Minuten liegen</translation>
    </message>
    <message>
        <source>sleepDebt must lie within 336 hours either way</source>
        <translation>sleepDebt muss innerhalb von 336 Stunden in beide Richtungen liegen</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::AlarmSoundPanel</name>
    <message>
        <source>Alarm sound</source>
        <translation>Weckton</translation>
    </message>
    <message>
        <source>Chime</source>
        <extracomment>The alarm sounds to choose from</extracomment>
        <translation>Glockenspiel</translation>
    </message>
    <message>
        <source>Beeps</source>
        <translation>Piepen</translation>
    </message>
    <message>
        <source>Bells</source>
        <translation>Glocken</translation>
    </message>
    <message>
        <source>A sound file</source>
        <translation>Eine Klangdatei</translation>
    </message>
    <message>
        <source>Alarm sound file</source>
        <extracomment>The file dialog&apos;s filter: only WAV files can be played</extracomment>
        <translation>Klangdatei des Weckers</translation>
    </message>
    <message>
        <source>Choose a sound file…</source>
        <translation>Klangdatei wählen …</translation>
    </message>
    <message>
        <source>Choose a sound file</source>
        <translation>Klangdatei wählen</translation>
    </message>
    <message>
        <source>Rises from quiet to full over</source>
        <translation>Wird von leise bis voll lauter in</translation>
    </message>
    <message>
        <source>Alarm rise time</source>
        <translation>Anstiegszeit des Weckers</translation>
    </message>
    <message>
        <source>at once</source>
        <translation>sofort</translation>
    </message>
    <message numerus="yes">
        <source>%n s</source>
        <translation>
            <numerusform>%n Sek.</numerusform>
            <numerusform>%n Sek.</numerusform>
        </translation>
    </message>
    <message>
        <source>No file chosen yet: the chime rings.</source>
        <translation>Noch keine Datei gewählt: Das Glockenspiel klingt.</translation>
    </message>
    <message>
        <source>Stop the test</source>
        <translation>Test beenden</translation>
    </message>
    <message>
        <source>&amp;Test alarm</source>
        <translation>Wecker &amp;testen</translation>
    </message>
    <message>
        <source>Test alarm</source>
        <translation>Wecker testen</translation>
    </message>
    <message>
        <source>WAV sound files (*.wav *.WAV)</source>
        <translation>WAV-Klangdateien (*.wav *.WAV)</translation>
    </message>
    <message>
        <source>This file cannot be the alarm: %1.</source>
        <extracomment>%1 is the reason, e.g. &quot;the WAV file is compressed; only plain PCM can be played&quot;</extracomment>
        <translation>Diese Datei kann nicht der Weckton sein: %1.</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::AlarmsEditViewController</name>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>%1 night</source>
        <translation>Nacht %1</translation>
    </message>
    <message>
        <source>%1 bedtime</source>
        <translation>Schlafenszeit %1</translation>
    </message>
    <message>
        <source>%1 wake time</source>
        <translation>Weckzeit %1</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::AlarmsTableViewController</name>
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
    <message>
        <source>alarm on</source>
        <translation>Wecker an</translation>
    </message>
    <message>
        <source>alarm off</source>
        <translation>Wecker aus</translation>
    </message>
    <message>
        <source>Don&apos;t skip the alarm of %1</source>
        <translation>Wecker am %1 nicht überspringen</translation>
    </message>
    <message>
        <source>Skip the next alarm</source>
        <translation>Nächsten Wecker überspringen</translation>
    </message>
    <message>
        <source>The alarm of %1</source>
        <translation>Der Wecker am %1</translation>
    </message>
    <message>
        <source>No alarm is on</source>
        <translation>Kein Wecker ist an</translation>
    </message>
    <message>
        <source>Paused until %1</source>
        <translation>Pausiert bis %1</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::GoalsViewController</name>
    <message>
        <source>–</source>
        <extracomment>In place of a goal&apos;s figure while there are too few nights for it</extracomment>
        <translation>–</translation>
    </message>
    <message>
        <source>Not enough nights yet</source>
        <translation>Noch nicht genug Nächte</translation>
    </message>
    <message numerus="yes">
        <source>Not enough nights yet: your goals show once Bedwise has logged %n nights you slept.</source>
        <extracomment>The goals before there are enough nights: %n is how many are needed</extracomment>
        <translation>
            <numerusform>Noch nicht genug Nächte: Ihre Ziele erscheinen, sobald Bedwise %n Nacht aufgezeichnet hat, in der Sie geschlafen haben.</numerusform>
            <numerusform>Noch nicht genug Nächte: Ihre Ziele erscheinen, sobald Bedwise %n Nächte aufgezeichnet hat, in denen Sie geschlafen haben.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The debt against the week before shows once both weeks have %n nights slept.</source>
        <translation>
            <numerusform>Die Schuld gegenüber der Vorwoche erscheint, sobald beide Wochen %n geschlafene Nacht haben.</numerusform>
            <numerusform>Die Schuld gegenüber der Vorwoche erscheint, sobald beide Wochen %n geschlafene Nächte haben.</numerusform>
        </translation>
    </message>
    <message>
        <source>Sleep log</source>
        <translation>Schlafprotokoll</translation>
    </message>
    <message>
        <source>Sleep log: no nights slept yet</source>
        <translation>Schlafprotokoll: noch keine geschlafenen Nächte</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::HistoryViewController</name>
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
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>Counted</source>
        <translation>Gezählt</translation>
    </message>
    <message>
        <source>Debt</source>
        <translation>Defizit</translation>
    </message>
    <message>
        <source>The record could not be read.</source>
        <translation>Die Aufzeichnung konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No nights yet: they appear once the set-up on the Home screen is done.</source>
        <translation>Noch keine Nächte: Sie erscheinen, sobald die Einrichtung auf dem Start-Bildschirm abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Tap a night to see its times.</source>
        <translation>Tippen Sie auf eine Nacht, um ihre Zeiten zu sehen.</translation>
    </message>
    <message>
        <source>Export backup</source>
        <translation>Sicherung exportieren</translation>
    </message>
    <message>
        <source>Bedwise backups (*.json)</source>
        <translation>Bedwise-Sicherungen (*.json)</translation>
    </message>
    <message>
        <source>Export history as CSV</source>
        <translation>Verlauf als CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Import backup</source>
        <translation>Sicherung importieren</translation>
    </message>
    <message>
        <source>Replace the whole record with this backup?

%1

The record as it is now is kept in a backup file first, so this can be undone.</source>
        <translation>Die ganze Aufzeichnung durch diese Sicherung ersetzen?

%1

Die Aufzeichnung, wie sie jetzt ist, wird zuerst in einer Sicherungsdatei aufbewahrt; das lässt sich also rückgängig machen.</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Working…</source>
        <translation>Wird ausgeführt …</translation>
    </message>
    <message>
        <source>What happened</source>
        <translation>Was geschah</translation>
    </message>
    <message>
        <source>The night&apos;s times were corrected.</source>
        <translation>Die Zeiten der Nacht wurden berichtigt.</translation>
    </message>
    <message>
        <source>The night is marked not slept.</source>
        <translation>Die Nacht ist als nicht geschlafen markiert.</translation>
    </message>
    <message>
        <source>The night is marked slept.</source>
        <translation>Die Nacht ist als geschlafen markiert.</translation>
    </message>
    <message>
        <source>The correction was undone.</source>
        <translation>Die Berichtigung wurde rückgängig gemacht.</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::LearnMoreViewController</name>
    <message>
        <source>Picture for %1 percent</source>
        <translation>Bild für %1 Prozent</translation>
    </message>
    <message>
        <source>Opens %1 in your browser. Another page can be set as article-url in bedwise.conf or with --article-url.</source>
        <extracomment>Under the article button: where it leads and the setting that changes it</extracomment>
        <translation>Öffnet %1 im Browser. Eine andere Seite lässt sich als article-url in bedwise.conf oder mit --article-url festlegen.</translation>
    </message>
    <message>
        <source>Running on very little sleep</source>
        <translation>Mit sehr wenig Schlaf</translation>
    </message>
    <message>
        <source>Attention slips often: you may miss what is in front of you and nod off without meaning to, so driving is not safe. Mood is low or short-tempered. Several full nights of sleep are what bring this back.</source>
        <translation>Die Aufmerksamkeit setzt oft aus: Sie übersehen, was vor Ihnen liegt, und nicken ungewollt ein, Autofahren ist dann nicht sicher. Die Stimmung ist gedrückt oder gereizt. Erst mehrere volle Nächte Schlaf bringen das zurück.</translation>
    </message>
    <message>
        <source>A lot of sleep owed</source>
        <translation>Viel Schlaf nachzuholen</translation>
    </message>
    <message>
        <source>Concentration and memory are clearly weaker, reactions slower and mistakes more common. Small things annoy you more. Kept up for weeks, short sleep also leaves the body less able to fight off colds.</source>
        <translation>Konzentration und Gedächtnis sind deutlich schwächer, Reaktionen langsamer und Fehler häufiger. Kleinigkeiten ärgern Sie mehr. Hält kurzer Schlaf wochenlang an, wehrt der Körper auch Erkältungen schlechter ab.</translation>
    </message>
    <message>
        <source>Tired</source>
        <translation>Müde</translation>
    </message>
    <message>
        <source>You get through the day, but focusing takes more effort and your attention drifts, most of all in the afternoon. Your mood is less steady and you may feel hungrier.</source>
        <translation>Sie kommen durch den Tag, aber sich zu konzentrieren kostet mehr Mühe und Ihre Aufmerksamkeit schweift ab, vor allem am Nachmittag. Ihre Stimmung ist weniger ausgeglichen und Sie haben womöglich mehr Hunger.</translation>
    </message>
    <message>
        <source>A little short</source>
        <translation>Etwas zu wenig</translation>
    </message>
    <message>
        <source>Most things go as usual, but long or dull tasks feel harder and you may reach for more coffee. A night or two of full sleep makes up the difference.</source>
        <translation>Das meiste läuft wie gewohnt, aber lange oder eintönige Aufgaben fallen schwerer und Sie greifen vielleicht öfter zum Kaffee. Ein oder zwei Nächte mit vollem Schlaf gleichen das aus.</translation>
    </message>
    <message>
        <source>Nearly rested</source>
        <translation>Fast ausgeruht</translation>
    </message>
    <message>
        <source>Attention, mood and energy are close to their best. A steady bedtime keeps them there.</source>
        <translation>Aufmerksamkeit, Stimmung und Energie sind nahe an ihrem Besten. Eine feste Schlafenszeit hält sie dort.</translation>
    </message>
    <message>
        <source>Rested</source>
        <translation>Ausgeruht</translation>
    </message>
    <message>
        <source>With the sleep you need, attention is sharp, your mood is even and your body gets the rest it recovers in. Keep to your schedule.</source>
        <translation>Mit dem Schlaf, den Sie brauchen, ist die Aufmerksamkeit wach, die Stimmung ausgeglichen, und Ihr Körper bekommt die Ruhe, in der er sich erholt. Bleiben Sie bei Ihrem Plan.</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::SettingsViewController</name>
    <message>
        <source>Each device keeps its own schedule on the record server. To use one schedule on two devices, show this device&apos;s code on one and type it on the other.</source>
        <translation>Jedes Gerät hat seinen eigenen Schlafplan auf dem Aufzeichnungsserver. Um einen Schlafplan auf zwei Geräten zu nutzen, zeigen Sie auf dem einen den Code dieses Geräts und geben ihn auf dem anderen ein.</translation>
    </message>
    <message>
        <source>This schedule is kept by the record service inside Bedwise on this device, which other devices cannot reach. To use one schedule on several devices, run Bedwise on each with the same record server (--server).</source>
        <translation>Dieser Schlafplan liegt im Aufzeichnungsdienst in Bedwise auf diesem Gerät, den andere Geräte nicht erreichen. Um einen Schlafplan auf mehreren Geräten zu nutzen, starten Sie Bedwise auf jedem mit demselben Aufzeichnungsserver (--server).</translation>
    </message>
    <message>
        <source>A code is 32 letters and digits (0 to 9, A to F), as the other device shows it.</source>
        <translation>Ein Code besteht aus 32 Buchstaben und Ziffern (0 bis 9, A bis F), wie das andere Gerät ihn zeigt.</translation>
    </message>
    <message>
        <source>That is this device&apos;s own code.</source>
        <translation>Das ist der eigene Code dieses Geräts.</translation>
    </message>
    <message>
        <source>Looking for that schedule…</source>
        <translation>Schlafplan wird gesucht …</translation>
    </message>
    <message>
        <source>The record server could not be reached; try again.</source>
        <translation>Der Aufzeichnungsserver war nicht erreichbar; bitte erneut versuchen.</translation>
    </message>
    <message>
        <source>No schedule was found for that code. Check the code on the other device.</source>
        <translation>Zu diesem Code wurde kein Schlafplan gefunden. Prüfen Sie den Code auf dem anderen Gerät.</translation>
    </message>
    <message>
        <source>A schedule was found for that code.</source>
        <translation>Zu diesem Code wurde ein Schlafplan gefunden.</translation>
    </message>
    <message>
        <source>Use another device&apos;s schedule</source>
        <translation>Schlafplan eines anderen Geräts nutzen</translation>
    </message>
    <message>
        <source>From now on this device shows and changes the schedule of the device with the code

%1

This device&apos;s own schedule stays on the server, and its code is kept in a file, so you can come back to it.</source>
        <translation>Ab jetzt zeigt und ändert dieses Gerät den Schlafplan des Geräts mit dem Code

%1

Der eigene Schlafplan dieses Geräts bleibt auf dem Server, und sein Code wird in einer Datei aufbewahrt, sodass Sie zu ihm zurückkehren können.</translation>
    </message>
    <message>
        <source>Use this schedule</source>
        <translation>Diesen Schlafplan nutzen</translation>
    </message>
    <message>
        <source>This device could not switch: %1.</source>
        <translation>Dieses Gerät konnte nicht wechseln: %1.</translation>
    </message>
    <message>
        <source>This device now uses that schedule. Its own code was %1 (kept in %2); type it here to go back.</source>
        <translation>Dieses Gerät nutzt jetzt diesen Schlafplan. Sein eigener Code war %1 (aufbewahrt in %2); geben Sie ihn hier ein, um zurückzukehren.</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::ThisComputerPanel</name>
    <message>
        <source>The alarm on this computer</source>
        <translation>Der Wecker auf diesem Computer</translation>
    </message>
    <message>
        <source>Wakes this computer from sleep</source>
        <translation>Weckt diesen Computer aus dem Ruhezustand</translation>
    </message>
    <message>
        <source>Alarm sound device</source>
        <translation>Audiogerät des Weckers</translation>
    </message>
    <message>
        <source>Runs at login</source>
        <translation>Läuft ab der Anmeldung</translation>
    </message>
    <message>
        <source>Ring alarms when Bedwise is &amp;closed</source>
        <translation>Wecker klingeln, wenn Bedwise &amp;geschlossen ist</translation>
    </message>
    <message>
        <source>Ring alarms when Bedwise is closed</source>
        <translation>Wecker klingeln, wenn Bedwise geschlossen ist</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Start bei der Anmeldung</translation>
    </message>
    <message>
        <source>Wakes this computer from sleep: checking…</source>
        <extracomment>Settings, while Bedwise asks the desktop whether it can wake the computer</extracomment>
        <translation>Weckt diesen Computer aus dem Ruhezustand: wird geprüft …</translation>
    </message>
    <message>
        <source>Wakes this computer from sleep: yes</source>
        <translation>Weckt diesen Computer aus dem Ruhezustand: ja</translation>
    </message>
    <message>
        <source>Wakes this computer from sleep: no. The alarm rings only while this computer is awake: keep it awake or plugged in with the lid open.</source>
        <translation>Weckt diesen Computer aus dem Ruhezustand: nein. Der Wecker klingelt nur, während dieser Computer wach ist: Lassen Sie ihn wach oder am Strom mit geöffnetem Deckel.</translation>
    </message>
    <message>
        <source>Sound: no sound device found. The alarm cannot be heard on this computer; connect speakers or headphones before the night.</source>
        <translation>Ton: kein Audiogerät gefunden. Der Wecker ist auf diesem Computer nicht zu hören; schließen Sie vor der Nacht Lautsprecher oder Kopfhörer an.</translation>
    </message>
    <message>
        <source>Sound: %1</source>
        <extracomment>%1 is the sound device, e.g. &quot;Built-in Audio Analog Stereo&quot;</extracomment>
        <translation>Ton: %1</translation>
    </message>
    <message>
        <source>Runs at login: yes</source>
        <translation>Läuft ab der Anmeldung: ja</translation>
    </message>
    <message>
        <source>Runs at login: no</source>
        <translation>Läuft ab der Anmeldung: nein</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>AN</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>Bedwise could not be set to start at login: %1</source>
        <translation>Bedwise konnte nicht für den Start bei der Anmeldung eingerichtet werden: %1</translation>
    </message>
    <message>
        <source>Bedwise could not be kept from starting at login: %1</source>
        <translation>Der Start von Bedwise bei der Anmeldung konnte nicht abgestellt werden: %1</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::TimeChooser</name>
    <message>
        <source>SET BED TIME</source>
        <translation>SCHLAFENSZEIT STELLEN</translation>
    </message>
    <message>
        <source>SET WAKE TIME</source>
        <translation>WECKZEIT STELLEN</translation>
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
        <source>Chosen time</source>
        <translation>Gewählte Zeit</translation>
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
        <source>Set</source>
        <translation>Stellen</translation>
    </message>
    <message>
        <source>Confirms the picked time</source>
        <translation>Bestätigt die gewählte Zeit</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::ViewController</name>
    <message>
        <source>The Bedwise logo, moving while you sleep</source>
        <translation>Das Bedwise-Logo, das sich bewegt, während Sie schlafen</translation>
    </message>
    <message>
        <source>Tonight&apos;s time</source>
        <translation>Heutige Zeit</translation>
    </message>
    <message>
        <source>A bed filled to %1 percent</source>
        <translation>Ein Bett, zu %1 Prozent gefüllt</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <translation>%1 %2 %3</translation>
    </message>
    <message>
        <source>Bedtime in %1</source>
        <translation>Schlafenszeit in %1</translation>
    </message>
    <message>
        <source>SET WAKE TIME</source>
        <translation>WECKZEIT STELLEN</translation>
    </message>
    <message>
        <source>SLEEP NOW</source>
        <translation>JETZT SCHLAFEN</translation>
    </message>
    <message>
        <source>Sleep Debt = %1 %2</source>
        <translation>Schlafdefizit = %1 %2</translation>
    </message>
    <message>
        <source>Functioning at %1%</source>
        <translation>Leistungsfähigkeit %1 %</translation>
    </message>
    <message>
        <source>No alarm set</source>
        <translation>Kein Wecker gestellt</translation>
    </message>
    <message>
        <source>Next alarm: %1 %2</source>
        <extracomment>The next wake alarm: &quot;Next alarm: Tue 7:30 AM&quot;</extracomment>
        <translation>Nächster Wecker: %1 %2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>Tonight&apos;s sleep: &quot;7 hrs and 30 mins&quot;</extracomment>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>Not set yet</source>
        <extracomment>In place of tonight&apos;s bedtime or wake time before the person chose it</extracomment>
        <translation>Noch nicht gewählt</translation>
    </message>
</context>
<context>
    <name>bedwise::screens::alarmtext</name>
    <message>
        <source>Sun</source>
        <translation>So</translation>
    </message>
    <message>
        <source>Mon</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Jan</source>
        <translation>Jan.</translation>
    </message>
    <message>
        <source>Feb</source>
        <translation>Feb.</translation>
    </message>
    <message>
        <source>Mar</source>
        <translation>März</translation>
    </message>
    <message>
        <source>Apr</source>
        <translation>Apr.</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>Jun</source>
        <translation>Juni</translation>
    </message>
    <message>
        <source>Jul</source>
        <translation>Juli</translation>
    </message>
    <message>
        <source>Aug</source>
        <translation>Aug.</translation>
    </message>
    <message>
        <source>Sep</source>
        <translation>Sept.</translation>
    </message>
    <message>
        <source>Oct</source>
        <translation>Okt.</translation>
    </message>
    <message>
        <source>Nov</source>
        <translation>Nov.</translation>
    </message>
    <message>
        <source>Dec</source>
        <translation>Dez.</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <extracomment>Weekday, day of the month and month: &quot;Tue 24 Dec&quot;</extracomment>
        <translation>%1, %2. %3</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A day and a time of day: &quot;Thu 11 Jan, 07:30&quot;</extracomment>
        <translation>%1, %2</translation>
    </message>
</context>
</TS>
