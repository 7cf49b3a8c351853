#include "session/BackupRecord.h"

#include "core/Platform.h"
#include "session/WorkLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString BackupKey = QStringLiteral("backup");
const QString DatabaseKey = QStringLiteral("database");
// Past this size the notes of backups that are gone are dropped.
constexpr qint64 TidySize = 256 * 1024;

// A path as the notes compare it: absolute and clean; on Windows without regard to case.
QString keyOf(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef _WIN32
    return clean.toCaseFolded();
#else
    return clean;
#endif
}

QByteArray lineOf(const QString& backupPath, const QString& databasePath)
{
    return QJsonDocument(QJsonObject{{BackupKey, QDir::toNativeSeparators(backupPath)},
                                     {DatabaseKey, QDir::toNativeSeparators(databasePath)}})
               .toJson(QJsonDocument::Compact)
        + '\n';
}

// Every note, in the order written; a line that is no note is passed over.
QList<std::pair<QString, QString>> readNotes(const QByteArray& bytes)
{
    QList<std::pair<QString, QString>> notes;
    for (const QByteArray& line : bytes.split('\n')) {
        const QJsonObject note = QJsonDocument::fromJson(line).object();
        const QString backup = note.value(BackupKey).toString();
        const QString database = note.value(DatabaseKey).toString();
        if (!backup.isEmpty() && !database.isEmpty())
            notes.append({backup, database});
    }
    return notes;
}

// The notes' bytes; none when there is no such regular file (a pipe in its place is never read).
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QString BackupRecord::filePath()
{
    return Platform::joinPath(QFileInfo(workLogFilePath()).path(), QStringLiteral("backups.txt"));
}

void BackupRecord::add(const QString& backupPath, const QString& databasePath)
{
    const QString path = filePath();
#ifndef _WIN32
    // As for the log: the installer makes the folder on Windows, the program elsewhere.
    QDir().mkpath(QFileInfo(path).path());
#endif
    if (QFileInfo(path).size() > TidySize) {
        QByteArray kept;
        for (const auto& [backup, database] : readNotes(readBytes(path))) {
            if (QFileInfo(backup).isFile())
                kept += lineOf(backup, database);
        }
        Platform::saveWhole(path, kept);
    }
    // One write at the end of the file: another run of the tool noting its own backup at the
    // same moment does not mix its line into this one.
    QFile notes(path);
    if (QFileInfo(path).isFile() || !QFileInfo::exists(path)) {
        if (notes.open(QIODevice::WriteOnly | QIODevice::Append))
            notes.write(lineOf(backupPath, databasePath));
    }
}

BackupRecord::Notes BackupRecord::read()
{
    Notes notes;
    // Later notes of a name replace earlier ones: the name may have been taken again.
    for (const auto& [backup, database] : readNotes(readBytes(filePath())))
        notes.m_databaseOf.insert(keyOf(backup), database);
    return notes;
}

std::optional<QString> BackupRecord::Notes::madeFrom(const QString& backupPath) const
{
    const auto found = m_databaseOf.constFind(keyOf(backupPath));
    if (found == m_databaseOf.cend())
        return std::nullopt;
    return *found;
}
