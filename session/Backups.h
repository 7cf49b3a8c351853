#pragma once

#include "core/OpenProblem.h"
#include "db/BackupFile.h"
#include "session/BackupRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Copies the database beside itself as <path without its last four characters><yyMMddHHmm>.bak
// (data.db gives dat2612161430.bak). An older backup is never replaced: when the name is taken,
// "-2", "-3" ... go before ".bak". The name written, or, when the copy failed, the name tried
// and, where it is known, why.
struct Backup {
    QString name;
    bool written = false;
    Problem problem;
};

// The copy is made by the engine through the open connection, so that it holds what a reader
// of the database sees: a writer that crashed may have left half-written pages in the file and
// their old contents in a journal beside it, which a byte copy would not take along. A file
// that the engine cannot read as a database at all is copied byte for byte, so that every chosen
// file still gets its backup. A file that another program is writing (its write transaction
// open, or committed pages still in its write-ahead log) is not copied at all: its bytes are
// not the database, and the engine will not read it until the other program is done.
// The copy is of one state of the file: when another program has written it since the
// connection read it, or writes it while it is copied (a file copied over it in place, which
// goes round the engine's locks), no backup is kept and the problem says so. A copy is
// written under a temporary name beside the backup's and removed, with the engine's journal of
// it, whatever stops it; what an earlier run left so (killed half-way) goes first.
// notOpened is why the connection could not be made, when it could not. interrupted, when
// given, is asked every few megabytes: true stops the copy (problem Interrupted).
Backup backUp(Connection& connection, const QString& dbPath,
              const DatabaseFailure* notOpened = nullptr,
              const std::function<bool()>& interrupted = {});
// Removes the partial copies that earlier runs left beside the database (a run killed while it
// copied): only files of the pattern that backUp writes them under, untouched for minutes.
void removeLeftoverPartials(const QString& databasePath);

// A backup copy of the database, found beside it by the name backUp gives it.
struct BackupEntry {
    QString path;
    QDateTime madeAt; // from its name, to the minute
    int number = 1;   // 2, 3 ... for the second and later copies of one minute
    qint64 size = 0;
    // Its content is the database's as it is now: restoring it would undo nothing.
    bool sameAsDatabase = false;
    // Why it may be a copy of another database, whose backups take the same names (firma1.db
    // and firma2.db both give firma<time>.bak): otherDatabaseReason. Empty when nothing says so.
    QString otherDatabase;

    // "16.12.2026 14:30", and "(2)" after it for the second copy of that minute.
    QString madeAtText() const;
    // In kilobytes, thousands apart: "1 024 КБ".
    QString sizeText() const;
    // What it holds, a line a draft PU-3 pack: "organisation: pack — сотрудников N"; or why it
    // cannot be read.
    QStringList contents() const;
};

// The backups of the database at databasePath: the regular files beside it named <path without
// its last four characters><yyMMddHHmm>[-N].bak, newest first; not a link, not the database
// itself by another name. With the database's connection, those whose content is the
// database's as it is now are marked so; with its organisations (databasePayers, none when they
// could not be read), those that may be another database's (otherDatabaseReason): each backup
// is opened for that, so a caller that only needs the names leaves it out.
QList<BackupEntry> findBackups(const QString& databasePath, const Connection* database = nullptr,
                               const QList<Payer>* databasePayers = nullptr);
// Why the backup at backupPath may be a copy of another database than the one at databasePath,
// whose organisations are databasePayers (none when not known): this tool noted it as a copy
// of another database (BackupRecord), or, where nothing was noted, none of its organisations
// has a payer number of the database's. Empty when nothing tells so. The backup's
// organisations go to backupPayers, when given. notes are BackupRecord's, read once by a caller
// that asks of many backups; nothing: read here.
QString otherDatabaseReason(const QString& backupPath, const QString& databasePath,
                            const QList<Payer>& databasePayers,
                            QList<Payer>* backupPayers = nullptr,
                            const BackupRecord::Notes* notes = nullptr);
// What the list of backups says of one whose content is the database's; of one that may be
// another database's.
QString sameAsDatabaseText();
QString otherDatabaseText();
// Whether path is named as a backup of the database at databasePath is named, in its folder,
// whether there is a file under the name or not.
bool isBackupName(const QString& path, const QString& databasePath);
