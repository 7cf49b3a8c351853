#pragma once

#include "core/Dialogs.h"
#include "core/OpenProblem.h"
#include "core/Outcome.h"
#include "core/WorkLog.h"
#include "db/BackupFile.h"
#include "db/Database.h"

// The way back from a merge, in its steps: the chosen database restored from one of its backups.
// The backup is checked first (a sound database of the outside program's kind, in the
// database's encoding, not the database itself, not held by another program), the database's
// current state is backed up in its turn, so that a restore can be undone too, and the backup
// is copied into the database by the engine through the open connection, in one write: whatever
// fails, the database is as it was. The session stores the backup of the current state between
// the steps.
class BackupRestore
{
public:
    BackupRestore(Dialogs& dialogs, WorkLog& workLog, Database& database, QString databasePath);

    // Whether the backup at backupPath may be restored: Done, or Stopped with the user told why
    // and nothing written.
    Outcome check(const QString& backupPath);
    // When the backup at backupPath may be a copy of another database (otherDatabaseReason),
    // whose organisations databasePayers are not those of the backup, asks once more, naming
    // the organisations of both: Done on an explicit Yes, or when nothing says so; otherwise
    // Stopped, logged, nothing written.
    Outcome confirmOtherDatabase(const QString& backupPath, const QList<Payer>& databasePayers);
    // Backs the database's current state up, before backupPath is restored: the backup's name.
    // A Failure, logged, when it cannot be written; nothing is restored then.
    QString keepCurrentState(const QString& backupPath);
    // Copies the backup into the database; the state it replaced was kept in kept. A Failure,
    // logged, when the copy fails, the database as it was. Done, and told, once the copy is in:
    // what fails after it (the lists read anew) is told besides.
    Outcome copyIn(const QString& backupPath, const QString& kept);

private:
    // "База данных не восстановлена из файла … и не изменилась", and the reason.
    QString refusal(const QString& backupPath, const Problem& problem) const;
    // Logs why the restore failed, the database as it was, and raises it as a Failure.
    [[noreturn]] void fail(const QString& text);

    Dialogs& m_dialogs;
    WorkLog& m_workLog;
    Database& m_database;
    QString m_databasePath;
};
