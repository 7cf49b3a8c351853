#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

// What one run of the command left: its exit status and its two output streams.
struct CommandRun {
    // -1 when the program did not end by itself in the time allowed (killed, crashed, stuck).
    int status = -1;
    QString out;
    QString err;

    // The JSON result that --json prints on the output; empty when there is none.
    QJsonObject json() const;
};

// Runs the command for a test: inside the test's process through Command::run, on files in place
// of its standard streams, or as the program itself in a child process. Either way the outside
// program's settings are read from settingsFolder, which APPDATA names, and relative paths start
// in workingFolder.
class CommandRunner
{
public:
    explicit CommandRunner(QString settingsFolder);

    QString settingsFolder;
    QString workingFolder; // empty: the test's own

    // In the test's process: what the user types at the questions, a line for each, read as from
    // a terminal. Without it the input is empty and no terminal, as a script's is.
    std::optional<QString> typed;

    // Runs the command line (without the program's name) inside the test's process.
    CommandRun run(const QStringList& arguments) const;
    // Runs the program built, with nothing on its input.
    CommandRun runProgram(const QStringList& arguments) const;

    // The program built, or the one that PU3MERGE_CLI names in the environment, where the test
    // programs run from a copy of the build (scripts/check/test-windows.sh stages them where the
    // user that Wine runs as can read them).
    static QString programPath();
    // A child process with the settings folder and working folder of the runs, for a test that
    // starts the program itself: to kill it, or under script or bash.
    void setUp(QProcess& process) const;
    // Waits for a started process to end (no longer than waitMs; -1: as long as it takes) and
    // takes its status and what it wrote.
    static CommandRun finish(QProcess& process, int waitMs = 60000);
};
