#include "session/BackupList.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QList<BackupEntry> findBackups(const QString& databasePath)
{
    const QString stem = databasePath.left(qMax<qsizetype>(0, databasePath.size() - 4));
    const QFileInfo stemInfo(stem);
    const QDir folder = stemInfo.dir();
    const QRegularExpression pattern(QStringLiteral("^%1(\\d{10})(?:-(\\d+))?\\.bak$")
                                         .arg(QRegularExpression::escape(stemInfo.fileName())),
                                     QRegularExpression::CaseInsensitiveOption);
    QList<BackupEntry> found;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = pattern.match(file.fileName());
        if (!match.hasMatch())
            continue;
        // Two digits of the year: the tool's backups are all of this century.
        QDateTime madeAt = QDateTime::fromString(QStringLiteral("20") + match.captured(1),
                                                 QStringLiteral("yyyyMMddHHmm"));
        if (!madeAt.isValid())
            continue;
        const int number = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        found << BackupEntry{QDir::toNativeSeparators(file.filePath()), madeAt, number,
                             file.size()};
    }
    std::sort(found.begin(), found.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.madeAt != b.madeAt ? a.madeAt > b.madeAt : a.number > b.number;
    });
    return found;
}
