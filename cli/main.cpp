// pu3merge-cli: the process around the command (cli/Command.cpp), which runs on the process's
// own standard streams.

#include "cli/Command.h"
#include "cli/CommandStreams.h"
#include "cli/Console.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Console::setUp();
    QCoreApplication::setApplicationName(Command::name());
    QCoreApplication::setApplicationVersion(Command::version());
#ifdef SIGPIPE
    // Output closed early (pu3merge-cli ... | head) is a failed write, not the end of the
    // program half-way through a merge.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return Command::run(QCoreApplication::arguments(), CommandStreams());
}
