#pragma once

#include "cli/CommandStreams.h"

#include <QString>
#include <QStringList>

// pu3merge-cli: the merge without a window, for scripts, batch work and tests. It drives the
// same session as the window: choose the database, the organisation and the draft pack, the
// pack file, the months to keep and the experience mode, then merge. The program (main.cpp) runs
// it on its own standard streams; the tests run it inside their process on files.
namespace Command {

// The program's name and version, as --version prints them.
QString name();
QString version();

// One run of the command line (the program's name first): the work log on the output (on the
// error stream with --json, the output then holding the JSON result alone), messages and
// questions on the error stream, answers from the input. Without --db the database that the
// outside program's settings name is taken: dpu.cfg in the folder that APPDATA names, as the
// window reads it. Gives the exit status: 0 done, 1 stopped, 2 a failure, 64 a usage error.
int run(const QStringList& arguments, const CommandStreams& streams);

} // namespace Command
