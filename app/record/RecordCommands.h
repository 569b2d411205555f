#pragma once
// The command-line record commands (--export, --export-csv, --import): run without a window
// against the same record service the program would use, then quit.
#include <QString>

#include "app/start/DeploymentSettings.h"

namespace bedwise::app {

// What happened goes to stdout, a refusal or failure to stderr. The exit status: 0 done, 1 not.
int runRecordCommand(const DeploymentSettings& settings, RecordCommand command, const QString& file);

}  // namespace bedwise::app
