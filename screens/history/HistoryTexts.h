#pragma once
// The history's figures (HistoryChart.h) in the person's language: the chart's titles and labels,
// the table's cells and what focusing a night tells. English as the screen always showed it:
// "Mon 14 Dec: 11:00 PM to 7:00 AM, 8 hrs 0 mins".
#include <QCoreApplication>
#include <QString>

#include "record/Nights.h"
#include "screens/history/HistoryChart.h"

namespace bedwise::history {

class HistoryTexts {
  Q_DECLARE_TR_FUNCTIONS(bedwise::history::HistoryTexts)

 public:
  enum class PanelKind { Times, Hours, Debt };
  static QString panelTitle(PanelKind panel);
  // "8 PM" on the times panel, "8 h" on the others.
  static QString tickLabel(PanelKind panel, const AxisTick& tick);
  static QString weekdayLetter(int weekday);       // "M" below a column; empty out of range
  static QString date(const EveningDate& date);    // "Mon 14 Dec"
  static QString duration(long minutes);           // "8 hrs 0 mins", "-1 hrs -15 mins"
  static QString counted(record::NightKind kind);  // "Yes", "No", "No night recorded"
  static QString month(int month);                 // "Dec" for 11
  // What became of a night: "Slept", "Planned, not slept yet", "Not slept", "No night recorded",
  // "Set-up night (not a real one)".
  static QString status(record::NightStatus status);

  // The chart's and the table's names for a range: "Chart of the last 90 nights".
  static QString chartName(record::HistoryRange range);
  static QString tableName(record::HistoryRange range);
  // The view's debt and what it weighs: "Debt over the last 14 nights (as on Home): 3 hrs 10 mins".
  static QString debt(const record::HistoryView& view);

  // The table's seven cells: night, bedtime, wake time, hours, counted, debt, what happened.
  static QStringList row(const record::Night& night);
  static QString summary(const record::Night& night);
};

}  // namespace bedwise::history
