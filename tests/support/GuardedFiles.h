#pragma once

#include "demo/Fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// The files of a merge that a report must never take the place of, in a folder of their own: the
// database, a link to it, a backup, the pack file, the log file; and everything there, to show
// that a refused report left it as it was: no file written, not even the backup of the command's
// choice.
struct GuardedFiles {
    QTemporaryDir dir;
    QString db = QDir::toNativeSeparators(dir.filePath("data.db"));
    QString pack = QDir::toNativeSeparators(dir.filePath("pack.txt"));
    QStringList files;
    QStringList rows;

    GuardedFiles()
    {
        QDir(dir.path()).mkdir("sub");
        QDir(dir.path()).mkdir("Quorvine");
        Fixtures::createDatabase(db);
        Fixtures::writePack(pack, Fixtures::demoPackLines());
        QFile::copy(db, dir.filePath("dat2612161430.bak"));
        Fixtures::writeBytes(dir.filePath("Quorvine/log.txt"), "old log\r\n");
#ifndef _WIN32
        QFile::link(db, dir.filePath("link.db"));
#endif
        files = everyFile();
        rows = Fixtures::allRows(db);
    }
    QStringList everyFile() const
    {
        QStringList found;
        QDirIterator each(dir.path(), QDir::Files | QDir::System, QDirIterator::Subdirectories);
        while (each.hasNext())
            found << each.next() + u' ' + QString::number(QFileInfo(each.filePath()).size());
        found.sort();
        return found;
    }
};

// A report never takes the name of a file the user could not get back: the database, one of
// its backups, the pack file, the log file, by their names or another, there or not yet. The
// rows of a data-driven test of them, which the command and the window refuse alike: the
// report's name and what the refusal calls the file ("файл сверки не может быть …").
inline void addReportsOverGuardedFiles()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("what"); // after "файл сверки не может быть "

    QTest::newRow("the database") << "data.db"
                                  << "файлом базы данных";
    QTest::newRow("the database by another name") << "./sub/../data.db"
                                                  << "файлом базы данных";
    QTest::newRow("a link to the database") << "link.db"
                                            << "файлом базы данных";
    QTest::newRow("its journal") << "data.db-journal"
                                 << "служебным файлом базы данных";
    QTest::newRow("its write-ahead log") << "data.db-wal"
                                         << "служебным файлом базы данных";
    QTest::newRow("a backup") << "dat2612161430.bak"
                              << "резервной копией базы данных";
    QTest::newRow("the backup this run makes")
        << QStringLiteral("dat%1.bak")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmm")))
        << "резервной копией базы данных";
    QTest::newRow("a later backup of a minute") << "DAT2701010000-7.BAK"
                                                << "резервной копией базы данных";
    QTest::newRow("the pack file") << "pack.txt"
                                   << "файлом пачки";
    QTest::newRow("the log file") << "Quorvine/log.txt"
                                  << "файлом журнала работы программы";
}
