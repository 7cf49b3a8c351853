#pragma once

#include "core/Dialogs.h"
#include "core/Outcome.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "session/Backups.h"
#include "session/MergeSession.h"

#include <exception>
#include <optional>

// The choice of the outside program's database, in its steps: the path that dpu.cfg names,
// proposed in the file dialog; the file chosen connected, its lists loaded and checked and its
// backup copy made beside it; then what that came to, told through the dialogs and the work
// log. The session stores what the steps give back and announces it.
class DatabaseChoice
{
public:
    DatabaseChoice(Dialogs& dialogs, WorkLog& workLog, Database& database);

    // The database that dpu.cfg names, when the dialog proposes one and the file names one. A
    // settings file that cannot be read is a Failure for the failure box.
    std::optional<QString> configuredPath() const;
    // Asks for the database file, proposing configured: the path chosen, trimmed once here for
    // the backup, the log and the connection alike; nothing when cancelled.
    std::optional<QString> ask(const QString& configured) const;
    // When the same file is chosen again after another program wrote it, lets go of it, so that
    // neither the backup nor a merge is made from what the connection read before.
    void letGoIfChanged(const QString& path);
    // Another program wrote the file since the connection noted it: says so and lets go of it.
    void letGoChanged(const QString& path);

    // How the opening of a chosen file went, before it is told.
    struct Opening {
        Backup backup;
        bool backupWanted = false;
        std::exception_ptr failure; // why the file did not open; nothing when it did
    };
    // Connects to the file at path, loads the lists, runs checkLists (when given) on them and
    // makes the backup (see DatabaseChoiceSettings). What the check raises passes on, the file
    // let go.
    Opening open(const QString& path, const DatabaseChoiceSettings& settings,
                 const std::function<void()>& checkLists);
    // Tells what the opening came to: the log lines of the choice and its backup, the box of a
    // backup that failed, and why the file did not open, when it did not (Stopped, the file let
    // go, so that the outside program may use it again at once).
    Outcome report(const QString& path, const Opening& opening);

private:
    Dialogs& m_dialogs;
    WorkLog& m_workLog;
    Database& m_database;
};
