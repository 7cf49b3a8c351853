#pragma once

#include "session/MergeSession.h"

// The way back from a merge: the chosen database restored from one of its backups. The backup
// is checked first (a sound database of the outside program's kind, not the database itself,
// not held by another program), the database's current state is backed up in its turn, so
// that a restore can be undone too, and the backup is copied into the database by the engine
// through the open connection, in one write: whatever fails, the database is as it was. It
// works on the session's form state and reports through its dialogs and work log.
class BackupRestore
{
public:
    explicit BackupRestore(MergeSession& session);

    // Restores the database from the backup at backupPath: MergeSession::restoreBackup. A
    // backup refused is Stopped; a restore that failed (no room for the current state's backup
    // or for the restored pages) is a Failure, the database unchanged.
    Outcome restore(const QString& backupPath);

private:
    // Tells the user why nothing was done, and gives Stopped.
    Outcome refuse(const QString& text);
    // Logs why the restore failed, the database as it was, and raises it as a Failure.
    [[noreturn]] void fail(const QString& text);

    MergeSession& m_session;
};
