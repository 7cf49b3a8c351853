#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Which database each backup that this tool made is a copy of, kept in the tool's own folder
// beside its log (<application-data folder>/Quorvine/backups.txt), a line for each. A backup's
// name alone does not tell it: it is the database's path without its last four characters and
// the time, so firma1.db and firma2.db both give firma<time>.bak in one folder.
namespace BackupRecord {

// Notes that the backup at backupPath is a copy of the database at databasePath. A note that
// cannot be written is no failure: the backups are then told apart by what they hold.
void add(const QString& backupPath, const QString& databasePath);
// The notes as they stand, read once for many backups.
class Notes
{
public:
    // The database that the backup at backupPath was noted as a copy of, the latest note of
    // that name; nothing when none was noted (a backup of an earlier version, or of another
    // user).
    std::optional<QString> madeFrom(const QString& backupPath) const;

private:
    friend Notes read();
    QHash<QString, QString> m_databaseOf; // by the backup's path as the notes compare it
};
Notes read();
// Where the notes are.
QString filePath();

} // namespace BackupRecord
