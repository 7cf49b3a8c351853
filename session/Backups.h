#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// A backup copy of the database, found beside it by the name the tool gives its backups.
struct BackupEntry {
    QString path;
    QDateTime madeAt; // from its name, to the minute
    int number = 1;   // 2, 3 ... for the second and later copies of one minute
    qint64 size = 0;
};

// The backups of the database at databasePath: the files beside it named <path without its last
// four characters><yyMMddHHmm>[-N].bak, newest first.
QList<BackupEntry> findBackups(const QString& databasePath);
