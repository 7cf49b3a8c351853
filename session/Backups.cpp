#include "session/Backups.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Platform.h"
#include "db/BackupFile.h"
#include "db/Connection.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>

Backup backUp(Connection& connection, const QString& dbPath, const DatabaseFailure* notOpened)
{
    const QString stem = dbPath.left(qMax<qsizetype>(0, dbPath.size() - 4))
        + Clock::now().toString(QStringLiteral("yyMMddHHmm"));
    // The opening fails next, with what to do.
    if (notOpened && notOpened->busy())
        return {stem + QStringLiteral(".bak"), false, {OpenProblem::Held, {}}};
    bool readable = connection.isConnected();
    constexpr int MostCopiesAMinute = 1000;
    for (int n = 1; n <= MostCopiesAMinute; ++n) {
        const QString name = stem + (n > 1 ? u'-' + QString::number(n) : QString())
            + QStringLiteral(".bak");
        if (QFileInfo::exists(name))
            continue;
        Platform::CopyResult result = Platform::CopyResult::Failed;
        if (readable) {
            // Written under a name of its own first, then given the backup's name, which never
            // replaces a file that took that name meanwhile. The temporary file only finds the
            // name: it keeps its file open even when closed, and Windows moves no file that is
            // held open.
            QString partial;
            {
                QTemporaryFile reserved(name + QStringLiteral(".XXXXXX.part"));
                reserved.setAutoRemove(false);
                if (!reserved.open())
                    return {name, false, {}};
                partial = reserved.fileName();
            }
            try {
                // The backup may be read by whoever may read the database, and by nobody else.
                connection.backupTo(partial);
                Platform::copyPermissions(dbPath, partial);
                result = Platform::moveToNewFile(partial, name);
            } catch (const DatabaseFailure& failure) {
                if (failure.busy()) {
                    QFile::remove(partial);
                    return {name, false, {OpenProblem::Held, {}}};
                }
                readable = false;
            }
            if (result != Platform::CopyResult::Copied)
                QFile::remove(partial);
        }
        if (!readable)
            result = Platform::copyToNewFile(dbPath, name);
        switch (result) {
        case Platform::CopyResult::Copied:
            return {name, true, {}};
        case Platform::CopyResult::Failed:
            return {name, false, {}};
        case Platform::CopyResult::TargetExists:
            break;
        }
    }
    return {stem + QStringLiteral(".bak"), false, {}};
}

namespace {
// The names that backUp gives the backups of the database at databasePath, in its folder: the
// time in the first group, the number of a later copy of the minute in the second.
QRegularExpression backupNames(const QString& databasePath)
{
    const QString stem
        = QFileInfo(databasePath.left(qMax<qsizetype>(0, databasePath.size() - 4))).fileName();
    return QRegularExpression(
        QStringLiteral("^%1(\\d{10})(?:-(\\d+))?\\.bak$").arg(QRegularExpression::escape(stem)),
        QRegularExpression::CaseInsensitiveOption);
}

// The folder of the database's backups.
QString backupFolder(const QString& databasePath)
{
    return QFileInfo(databasePath.left(qMax<qsizetype>(0, databasePath.size() - 4))).path();
}
} // namespace

bool isBackupName(const QString& path, const QString& databasePath)
{
    if (databasePath.isEmpty()
        || !backupNames(databasePath).match(QFileInfo(path).fileName()).hasMatch())
        return false;
    // In the database's folder, by whatever way of writing it.
    return Platform::samePlace(QFileInfo(path).absolutePath(), backupFolder(databasePath));
}

QString sameAsDatabaseText()
{
    return QStringLiteral("совпадает с текущим состоянием базы");
}

QList<BackupEntry> findBackups(const QString& databasePath, const Connection* database)
{
    const QDir folder(backupFolder(databasePath));
    const QRegularExpression pattern = backupNames(databasePath);
    QList<BackupEntry> found;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = pattern.match(file.fileName());
        // A regular file only: reading a pipe or a device named as a backup would never end.
        if (!match.hasMatch() || !file.isFile())
            continue;
        // Two digits of the year: the tool's backups are all of this century.
        QDateTime madeAt = QDateTime::fromString(QStringLiteral("20") + match.captured(1),
                                                 QStringLiteral("yyyyMMddHHmm"));
        if (!madeAt.isValid())
            continue;
        const int number = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        const QString path = QDir::toNativeSeparators(file.filePath());
        found << BackupEntry{path, madeAt, number, file.size(),
                             database && database->holdsSameAs(path)};
    }
    std::sort(found.begin(), found.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.madeAt != b.madeAt ? a.madeAt > b.madeAt : a.number > b.number;
    });
    return found;
}

QString BackupEntry::madeAtText() const
{
    QString text = madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (number > 1)
        text += QStringLiteral(" (%1)").arg(number);
    return text;
}

QString BackupEntry::sizeText() const
{
    return QLocale(QLocale::Russian).toString((size + 1023) / 1024) + QStringLiteral(" КБ");
}

QStringList BackupEntry::contents() const
{
    try {
        BackupFile file(path);
        QStringList packs;
        for (const BackupFile::Pack& pack : file.packs()) {
            packs << QStringLiteral("%1: %2 — сотрудников %3")
                         .arg(pack.organization, pack.name)
                         .arg(pack.persons);
        }
        return packs.isEmpty() ? QStringList{QStringLiteral("рабочих пачек ПУ-3 нет")} : packs;
    } catch (const DatabaseFailure& failure) {
        return {QStringLiteral("не читается: ") + failure.sentence()};
    } catch (const Failure& failure) {
        return {QStringLiteral("не читается: ") + failure.message()};
    }
}
