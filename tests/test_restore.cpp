// The way back from a merge: a backup copy checked, listed with what it holds, and copied into
// the open database by the engine.

#include "core/Clock.h"
#include "core/Failure.h"
#include "db/BackupFile.h"
#include "db/Connection.h"
#include "session/Backups.h"
#include "session/MergeSession.h"
#include "gui/MainWindow.h"
#include "gui/RestoreDialog.h"
#include "demo/Fixtures.h"
#include "support/CommandRunner.h"
#include "support/DraftSession.h"
#include "support/OtherProgram.h"
#include "support/ScriptedDialogs.h"
#include "support/SessionFiles.h"
#include "support/SyncWatch.h"
#include "support/TabWalk.h"
#include "support/WindowControls.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Everything of a database file that a restore must bring back: the rows of every table, the
// schema with its indexes, and the numbers of its header that another program may keep there.
QStringList wholeContent(const QString& path)
{
    QStringList content = Fixtures::allRows(path);
    content += Fixtures::queryRows(path, "select type, name, sql from sqlite_schema order by name");
    content += Fixtures::queryRows(path, "pragma user_version");
    content += Fixtures::queryRows(path, "pragma application_id");
    return content;
}

// The database chosen in a session as the user chooses it (its backup made), then the demo
// pack merged into it.
struct MergedDemo : DraftSession {
    QString backup; // made when the database was chosen, before the merge
    QStringList before;

    explicit MergedDemo(const QString& folder)
        : DraftSession(Fixtures::demoPackLines(), QString(), Fixtures::Schema::Bare, folder)
        , backup(session.backupPath())
        , before(Fixtures::allRows(db))
    {
        if (merge(0) != Outcome::Done || backup.isEmpty())
            throw std::runtime_error("the demo merge did not go to its end");
    }
    // Every table's rows as the session's own connection reads them.
    QStringList rows()
    {
        return allRows(
            {"organization", "package", "third_pu", "third_pu_payments", "third_pu_experience"});
    }
};

} // namespace

class TestRestore : public WindowTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void restoreBringsBackTheWholeFile();
    void backupsThatMayNotBeRestored_data();
    void backupsThatMayNotBeRestored();
    void backupTellsItsPacks();
    void backupsAreFoundByTheirNames();
    void backupsOfAnotherDatabaseAreMarked();
    void restoreUndoesAMerge();
    void refusedBackupsChangeNothing_data();
    void refusedBackupsChangeNothing();
    void busyDatabaseIsNotRestored();
    void walBackupIsReadAndRestoredWithoutSideFiles();
    void databaseMovedAwayIsNotRestored();
    void failureAfterTheCopyLeavesTheRestoreDone();
    void commandRestoresAndLists();
#ifndef _WIN32
    void restoreStoppedHalfWayLeavesOneStateOrTheOther_data();
    void restoreStoppedHalfWayLeavesOneStateOrTheOther();
#endif
    void windowRestoresThePickedBackup();
    void listOfBackupsShowsAndPicks();

private:
    QString file(const QString& name) const
    {
        return m_dir->filePath(name);
    }

    QString m_db;
};

void TestRestore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The tool's own folder, with the notes of its backups: the same for the sessions here and
    // the command's runs (CommandRunner). On Windows the installer makes it.
    qputenv("APPDATA", QFile::encodeName(m_dir->path()));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Quorvine")));
    m_db = file(QStringLiteral("data.db"));
    Fixtures::createDatabase(m_db);
}

void TestRestore::cleanup()
{
    if (m_form)
        tearDownWindow();
}

void TestRestore::restoreBringsBackTheWholeFile()
{
    const QString backup = file(QStringLiteral("dat2612161430.bak"));
    Fixtures::runSql(m_db, "pragma user_version = 7; pragma application_id = 42;");
    QVERIFY(QFile::copy(m_db, backup));
    const QStringList saved = wholeContent(backup);

    // After the copy: rows changed, added and deleted, a table and an index of another program,
    // other header numbers, and a file grown well beyond the copy's size.
    Fixtures::runSql(m_db,
                     "update third_pu_payments set payment_sum = 1 where month = 5;"
                     " delete from third_pu_experience;"
                     " create table other_program (x text);"
                     " create index other_index on third_pu(last_name);"
                     " insert into other_program select hex(randomblob(500))"
                     "   from (with recursive n(i) as (select 1 union all select i + 1"
                     "   from n where i < 2000) select i from n);"
                     " pragma user_version = 8; pragma application_id = 43;");
    QVERIFY(wholeContent(m_db) != saved);
    QVERIFY(Fixtures::readBytes(m_db).size() > Fixtures::readBytes(backup).size());

    Connection connection;
    connection.setFile(m_db);
    connection.connect();
    connection.restoreFrom(backup);
    // What the connection reads at once, and what another program reads once it is let go.
    QCOMPARE(connection.scalar("select count(*) from third_pu_experience").toInt(),
             Fixtures::queryText(backup, "select count(*) from third_pu_experience").toInt());
    QVERIFY(!connection.changedByOthers());
    connection.close();
    QCOMPARE(wholeContent(m_db), saved);
    QCOMPARE(Fixtures::queryText(m_db, "pragma integrity_check"), QStringLiteral("ok"));
    QVERIFY(Fixtures::readBytes(m_db).size() <= Fixtures::readBytes(backup).size());
}

// A file that is not a sound copy of the outside program's database is refused before anything
// is written, with the reason in the user's words.
void TestRestore::backupsThatMayNotBeRestored_data()
{
    QTest::addColumn<QString>("make"); // what turns a sound copy into this one
    QTest::addColumn<QString>("problem");

    QTest::newRow("sound") << ""
                           << "";
    QTest::newRow("text") << "text"
                          << "файл не является базой данных";
    QTest::newRow("empty") << "empty"
                           << "это не база данных программы ВводДПУ: no such table: organization";
    QTest::newRow("another program's") << "foreign"
                                       << "это не база данных программы ВводДПУ: no such table: "
                                          "organization";
    QTest::newRow("a column missing") << "column"
                                      << "это не база данных программы ВводДПУ: no such column: "
                                         "order_number";
    QTest::newRow("cut short") << "truncated"
                               << "файл поврежден";
    QTest::newRow("damaged page") << "damaged"
                                  << "файл поврежден";
}

void TestRestore::backupsThatMayNotBeRestored()
{
    QFETCH(QString, make);
    QFETCH(QString, problem);

    const QString backup = file(QStringLiteral("dat2612161430.bak"));
    QVERIFY(QFile::copy(m_db, backup));
    QByteArray bytes = Fixtures::readBytes(backup);
    if (make == "text") {
        Fixtures::writeBytes(backup, "ЗГЛВ=1.01=ПУ-3=2019==\r\n" + QByteArray(5000, 'x'));
    } else if (make == "empty") {
        QFile::remove(backup);
        Fixtures::runSql(backup, "pragma user_version = 1");
    } else if (make == "foreign") {
        QFile::remove(backup);
        Fixtures::runSql(backup, "create table notes (id integer primary key, text text)");
    } else if (make == "column") {
        Fixtures::runSql(backup, "alter table third_pu drop column order_number");
    } else if (make == "truncated") {
        Fixtures::writeBytes(backup, bytes.left(bytes.size() / 2));
    } else if (make == "damaged") {
        // A page of the month rows overwritten: the header and the schema still read.
        const qsizetype pageSize = 4096;
        const qsizetype page = bytes.size() / pageSize - 1;
        bytes.replace(page * pageSize, 200, QByteArray(200, '\xA5'));
        Fixtures::writeBytes(backup, bytes);
    }
    const QByteArray before = Fixtures::readBytes(backup);

    QString found;
    try {
        BackupFile copy(backup);
        if (const Problem wrong = copy.problem())
            found = whyNotOpened(backup, wrong);
    } catch (const DatabaseFailure& failure) {
        found = QStringLiteral("не открылся: ") + failure.message();
    }
    QVERIFY2(problem.isEmpty() ? found.isEmpty()
                               : found.startsWith(QStringLiteral("Причина: ") + problem),
             qPrintable(found));
    QCOMPARE(Fixtures::readBytes(backup), before); // read, never written
}

void TestRestore::backupTellsItsPacks()
{
    BackupFile copy(m_db);
    QStringList packs;
    for (const BackupFile::Pack& pack : copy.packs())
        packs << pack.organization + " / " + pack.name + " / " + QString::number(pack.persons);
    QCOMPARE(packs,
             (QStringList{"ИП Лютик / Лютик, 2019 год, 4 квартал / 1",
                          "ООО \"Ромашка\" / Годовая, 2019 год, 4 квартал / 3",
                          "ООО \"Ромашка\" / Пустая, 2019 год, 4 квартал / 0",
                          "ЧУП \"Василёк\" / Василёк, 2019 год, 4 квартал / 1"}));
}

void TestRestore::backupsAreFoundByTheirNames()
{
    const QStringList names = {"dat2612161430.bak",    "dat2612161430-2.bak",
                               "dat2612161430-10.bak", "dat2701010900.bak",
                               "dat2512311259.bak",    "dat2612161430.bak.x1a2b3.part",
                               "dat26121614.bak",      "data.db.bak",
                               "other2612161430.bak",  "dat2613161430.bak" /* no 13th month */};
    for (const QString& name : names)
        Fixtures::writeBytes(file(name), QByteArray(name.size(), 'x'));
#ifndef _WIN32
    // Named as a backup, but a pipe: reading it would never end.
    QCOMPARE(mkfifo(QFile::encodeName(file("dat2612161431.bak")).constData(), 0600), 0);
    // Named as backups, but the database itself, through a link or as another name of it.
    QVERIFY(QFile::link(m_db, file("dat2612161432.bak")));
    QCOMPARE(::link(QFile::encodeName(m_db).constData(),
                    QFile::encodeName(file("dat2612161433.bak")).constData()),
             0);
#endif
    QStringList found;
    for (const BackupEntry& backup : findBackups(QDir::toNativeSeparators(m_db))) {
        found << QFileInfo(backup.path).fileName() + u' '
                + backup.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + u' '
                + QString::number(backup.size);
    }
    QCOMPARE(found,
             (QStringList{"dat2701010900.bak 01.01.2027 09:00 17",
                          "dat2612161430-10.bak 16.12.2026 14:30 20",
                          "dat2612161430-2.bak 16.12.2026 14:30 19",
                          "dat2612161430.bak 16.12.2026 14:30 17",
                          "dat2512311259.bak 31.12.2025 12:59 17"}));
}

// firma1.db and firma2.db, in one folder, give their backups the same names (firma<time>.bak).
// A backup that the tool made of the other database, or one whose organisations share no payer
// number with the database's, is marked as maybe another database's: never picked to begin
// with, and restored only after a second question that names the organisations of both.
void TestRestore::backupsOfAnotherDatabaseAreMarked()
{
    const QString firma1 = QDir::toNativeSeparators(file(QStringLiteral("firma1.db")));
    const QString firma2 = QDir::toNativeSeparators(file(QStringLiteral("firma2.db")));
    Fixtures::createDatabase(firma1);
    Fixtures::createDatabase(firma2);
    Fixtures::runSql(firma2,
                     "update organization set name = 'ЧУП Другая', unp_tax = '29' || id,"
                     " unp_fond = '39' || id");
    ScriptedDialogs dialogs;
    const auto backUpByChoice = [&](const QString& db, const QDateTime& at) -> QString {
        Clock::setNow([at] { return at; });
        MergeSession session(dialogs);
        dialogs.expectDatabaseFile(db);
        return session.openDatabase() == Outcome::Done ? session.backupPath() : QString();
    };
    const QDate day(2026, 12, 16);
    const QString own = backUpByChoice(firma1, QDateTime(day, QTime(9, 0)));
    Fixtures::runSql(firma1, "update third_pu set last_name = 'После объединения'");
    const QString made = backUpByChoice(firma2, QDateTime(day, QTime(10, 0)));
    // Copied by hand under a backup's name: nothing noted of it, its organisations tell.
    const QString byHand = QDir::toNativeSeparators(file(QStringLiteral("firma2612161100.bak")));
    QVERIFY(QFile::copy(firma2, byHand));
    Clock::setNow({});
    QCOMPARE(QFileInfo(own).fileName(), QStringLiteral("firma2612160900.bak"));
    QCOMPARE(QFileInfo(made).fileName(), QStringLiteral("firma2612161000.bak"));
    const QStringList rowsBefore = Fixtures::allRows(firma1);

    const CommandRunner command(m_dir->path());
    const CommandRun listed = command.run({"--db", firma1, "--list-backups", "--json"});
    QCOMPARE(listed.status, 0);
    QStringList marks;
    for (const QJsonValue backup : listed.json()["backups"].toArray())
        marks << QFileInfo(backup["path"].toString()).fileName() + u' '
                + backup["other_database_reason"].toString();
    const QString payersDiffer = QStringLiteral("ни у одной организации в ней нет учетного номера "
                                                "плательщика, который есть в базе данных");
    QCOMPARE(marks,
             (QStringList{"firma2612161100.bak " + payersDiffer,
                          "firma2612161000.bak по записям программы она сделана из базы данных "
                              + firma2,
                          "firma2612160900.bak "}));
    const CommandRun shown = command.run({"--db", firma1, "--list-backups"});
    QVERIFY2(shown.out.contains(QStringLiteral("  резервная копия другой базы?\n    по записям "
                                               "программы она сделана из базы данных ")
                                + firma2),
             qPrintable(shown.out));

    // The window's list: the database's own backup picked to begin with, though older.
    MergeSession session(dialogs);
    dialogs.expectDatabaseFile(firma1);
    QCOMPARE(session.openDatabase(), Outcome::Done);
    dialogs.expectBackupPick(-1);
    QCOMPARE(session.restoreFromBackup(), Outcome::Cancelled);
    QCOMPARE(dialogs.lastBackups.size(), 4); // with the one this choice made
    QCOMPARE(dialogs.lastBackups[dialogs.lastPreselected].fileName, QFileInfo(own).fileName());
    QVERIFY(dialogs.lastBackups[1].otherDatabase);
    QVERIFY(dialogs.lastBackups[1].packs.first().startsWith(QStringLiteral("резервная копия "
                                                                           "другой базы?")));

    // Restoring it asks once more, naming both sides' organisations; no restores nothing.
    dialogs.expectWarning(Answer::No);
    QCOMPARE(session.restoreBackup(made), Outcome::Stopped);
    const QString question = dialogs.shown.last();
    QVERIFY2(question.startsWith(QStringLiteral("Warning: Резервная копия %1, похоже, сделана "
                                                "из другой базы данных")
                                     .arg(made)),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("ЧУП Другая (УНП 291, 391)"))
                 && question.contains(QStringLiteral("ООО \"Ромашка\" (УНП 190000001")),
             qPrintable(question));
    QCOMPARE(Fixtures::allRows(firma1), rowsBefore);
    // The command asks the same; without a terminal and without --yes, the answer is no.
    session.exitProgram(std::nullopt); // lets go of firma1.db
    SessionFiles::connection(session).close();
    const CommandRun refused = command.run({"--db", firma1, "--restore", made, "--json"});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("Организации в копии: ЧУП Другая (УНП 291, 391)")),
             qPrintable(refused.err));
    QVERIFY2(refused.json()["message"].toString().contains(
                 QStringLiteral("ее восстановление не подтверждено")),
             qPrintable(refused.err));
    QCOMPARE(Fixtures::allRows(firma1), rowsBefore);
    const CommandRun restored = command.run({"--db", firma1, "--restore", made, "--yes"});
    QCOMPARE(restored.status, 0);
    QCOMPARE(Fixtures::allRows(firma1), Fixtures::allRows(made));
    QVERIFY(dialogs.scriptDone());
}

// After a merge, its backup brings every row back; the state the restore replaced is kept in a
// new backup, and the lists show the file as it now is.
void TestRestore::restoreUndoesAMerge()
{
    // What the engine syncs: the restored file, before the restore is reported.
    const SyncWatch syncs;
    MergedDemo merged(m_dir->path());
    const int syncedBefore = syncs.syncsOf(merged.db);
    const QStringList mergedRows = merged.rows();
    QVERIFY(mergedRows != merged.before);
    merged.dialogs.expectInformation();
    QCOMPARE(merged.session.restoreBackup(merged.backup), Outcome::Done);
    QVERIFY(syncs.syncsOf(merged.db) > syncedBefore);
    QCOMPARE(merged.rows(), merged.before);
    QCOMPARE(merged.session.database().persons.rowCount(), 3);

    const QString kept = merged.session.backupPath();
    QVERIFY(kept != merged.backup && QFileInfo::exists(kept));
    QCOMPARE(Fixtures::allRows(kept), mergedRows);
    const QStringList log = merged.session.workLog().lines();
    QCOMPARE(log.mid(log.size() - 3),
             (QStringList{QStringLiteral("Создана резервная копия ") + kept,
                          "База данных " + merged.db + " восстановлена из резервной копии "
                              + QDir::toNativeSeparators(merged.backup),
                          "Прежнее состояние базы данных сохранено в резервной копии " + kept}));
    // The restore can be undone in its turn.
    merged.dialogs.expectInformation();
    QCOMPARE(merged.session.restoreBackup(kept), Outcome::Done);
    QCOMPARE(merged.rows(), mergedRows);
}

// A backup that a restore may not take is refused before anything is written: the database
// stays byte for byte as it was, and no backup is added beside it.
void TestRestore::refusedBackupsChangeNothing_data()
{
    QTest::addColumn<QString>("backup"); // a file name in the folder, or "held"
    QTest::addColumn<QString>("reason");

    QTest::newRow("the database itself") << "data.db"
                                         << "Причина: это сам файл базы данных, а не ее резервная "
                                            "копия";
    QTest::newRow("the database by another name") << "./sub/../data.db"
                                                  << "Причина: это сам файл базы данных, а не ее "
                                                     "резервная копия";
    QTest::newRow("not a database") << "pack.txt"
                                    << "Причина: файл не является базой данных";
    QTest::newRow("another program's database")
        << "notes.db"
        << "Причина: это не база данных программы ВводДПУ: no such table: organization";
    QTest::newRow("cut short") << "cut.bak"
                               << "Причина: файл поврежден";
    QTest::newRow("missing") << "dat2601010000.bak"
                             << "Причина: ";
    QTest::newRow("held by another program") << "held"
                                             << "Причина: файл занят другой программой";
    // Its log beside it still holds pages: being written, or left by a writer that crashed.
    QTest::newRow("a write-ahead log with pages beside it")
        << "wal.bak"
        << "Причина: файл занят другой программой";
    // Copied in, it could not be read: the engine keeps one encoding for a connection.
    QTest::newRow("texts in UTF-16")
        << "utf16.bak"
        << "Причина: тексты в копии записаны в кодировке UTF-16le, а в базе данных — в UTF-8";
#ifndef _WIN32
    QTest::newRow("a hard link to the database")
        << "hard.bak"
        << "Причина: это сам файл базы данных, а не ее резервная копия";
#endif
}

void TestRestore::refusedBackupsChangeNothing()
{
    QFETCH(QString, backup);
    QFETCH(QString, reason);

    MergedDemo merged(m_dir->path());
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    Fixtures::runSql(file("notes.db"), "create table notes (id integer primary key, text text)");
    const QByteArray whole = Fixtures::readBytes(merged.backup);
    Fixtures::writeBytes(file("cut.bak"), whole.left(whole.size() / 2));
    std::optional<OtherProgram> other;
    if (backup == "wal.bak") {
        QVERIFY(QFile::copy(merged.backup, file("wal.bak")));
        Fixtures::runSql(file("wal.bak"), "pragma journal_mode = wal");
        other.emplace(file("wal.bak"));
        QCOMPARE(other->exec("pragma wal_autocheckpoint = 0; update third_pu set last_name = 'X';"),
                 QString());
    }
    if (backup == "utf16.bak") {
        // The outside program's tables, without rows: a sound copy of its kind but for that.
        const QString schema = Fixtures::queryRows(
                                   merged.backup,
                                   "select group_concat(sql, ';') from sqlite_schema"
                                   " where sql is not null and name not like 'sqlite%'")
                                   .value(0);
        Fixtures::runSql(file("utf16.bak"), "pragma encoding = 'UTF-16le'; " + schema + ";");
    }
#ifndef _WIN32
    if (backup == "hard.bak")
        QCOMPARE(::link(QFile::encodeName(m_db).constData(),
                        QFile::encodeName(file("hard.bak")).constData()),
                 0);
#endif
    if (backup == "held") {
        backup = QFileInfo(merged.backup).fileName();
        other.emplace(merged.backup);
        QCOMPARE(other->exec("pragma locking_mode = exclusive; begin exclusive;"), QString());
    }
    SessionFiles::connection(merged.session).close(); // the bytes as they are on the disk
    SessionFiles::connection(merged.session).connect();
    const QByteArray before = Fixtures::readBytes(merged.db);
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);

    merged.dialogs.expectNotice();
    QCOMPARE(merged.session.restoreBackup(QDir(m_dir->path()).filePath(backup)), Outcome::Stopped);
    const QString shown = merged.dialogs.shown.last();
    QVERIFY2(shown.startsWith("Notice: База данных не восстановлена из файла "), qPrintable(shown));
    QVERIFY2(shown.contains("\n" + reason), qPrintable(shown));
    QCOMPARE(Fixtures::readBytes(merged.db), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), files);
}

// A backup in write-ahead-log mode is read as it stands, listed and restored, without a file
// made beside it; the database keeps its own journal mode.
void TestRestore::walBackupIsReadAndRestoredWithoutSideFiles()
{
    MergedDemo merged(m_dir->path());
    const QString wal = file("dat2612161430.bak");
    QVERIFY(QFile::copy(merged.backup, wal));
    Fixtures::runSql(wal, "pragma journal_mode = wal");
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);

    const QList<BackupEntry> listed = findBackups(merged.db);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.last().contents(), findBackups(merged.db).first().contents());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), files);

    merged.dialogs.expectInformation();
    QCOMPARE(merged.session.restoreBackup(wal), Outcome::Done);
    QCOMPARE(merged.rows(), merged.before);
    SessionFiles::connection(merged.session).close();
    // The journal that the session keeps while it holds the database is gone with it.
    QStringList expected = files;
    expected.removeAll("data.db-journal");
    expected << QFileInfo(merged.session.backupPath()).fileName();
    expected.sort();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), expected);
    QCOMPARE(Fixtures::queryRows(merged.db, "pragma journal_mode"), QStringList{"delete"});
}

// The database deleted or renamed while it was chosen: nothing is backed up or written, the user
// is told to choose it again.
void TestRestore::databaseMovedAwayIsNotRestored()
{
#ifdef _WIN32
    QSKIP("Windows keeps a file that is held open where it is");
#endif
    MergedDemo merged(m_dir->path());
    const QString moved = file("moved.db");
    QVERIFY(QFile::rename(merged.db, moved));
    const QByteArray bytes = Fixtures::readBytes(moved);
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
    merged.dialogs.expectNotice();
    QCOMPARE(merged.session.restoreBackup(merged.backup), Outcome::Stopped);
    QVERIFY2(merged.dialogs.shown.last().contains("удален, переименован или заменен другим файлом"),
             qPrintable(merged.dialogs.shown.last()));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), files);
    QCOMPARE(Fixtures::readBytes(moved), bytes);
}

// What fails once the backup is copied in does not undo the restore: it is told as done, with
// what failed after it.
void TestRestore::failureAfterTheCopyLeavesTheRestoreDone()
{
    MergedDemo merged(m_dir->path());
    // Of the outside program's kind as far as a look at it tells, but its organisations cannot
    // be read: the view fails on its first row.
    const QString odd = file("dat2612161430.bak");
    QVERIFY(QFile::copy(merged.backup, odd));
    Fixtures::runSql(odd,
                     "alter table organization rename to organization_rows;"
                     " create view organization as select * from organization_rows"
                     " where abs(-9223372036854775807 - 1) > 0");
    merged.dialogs.expectInformation();
    QCOMPARE(merged.session.restoreBackup(odd), Outcome::Done);
    const QString shown = merged.dialogs.shown.last();
    QVERIFY2(shown.contains("восстановлена из резервной копии " + QDir::toNativeSeparators(odd))
                 && shown.contains("Списки базы данных после восстановления прочитать не удалось"),
             qPrintable(shown));
    SessionFiles::connection(merged.session).close();
    QCOMPARE(Fixtures::queryRows(merged.db, "select * from organization_rows"),
             Fixtures::queryRows(odd, "select * from organization_rows"));
}

// ВводДПУ at work on the database: the command cannot open it, tells the user to close
// ВводДПУ, and writes nothing.
void TestRestore::busyDatabaseIsNotRestored()
{
    {
        MergedDemo merged(m_dir->path());
    }
    const QStringList mergedRows = Fixtures::allRows(m_db);
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
    OtherProgram outside(m_db);
    QCOMPARE(outside.exec("begin exclusive;"), QString());
    const CommandRun run
        = CommandRunner(m_dir->path()).run({"--db", m_db, "--restore", findBackups(m_db)[0].path});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("закройте ВводДПУ"), qPrintable(run.err));
    QCOMPARE(outside.exec("commit;"), QString());
    QCOMPARE(Fixtures::allRows(m_db), mergedRows);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), files);
}

// The command restores without questions, lists the backups, and tells a refusal by its status.
void TestRestore::commandRestoresAndLists()
{
    {
        MergedDemo merged(m_dir->path());
    } // the session lets go of the file
    const QString db = m_db;
    const QStringList mergedRows = Fixtures::allRows(db);
    const QList<BackupEntry> backups = findBackups(db);
    QCOMPARE(backups.size(), 1);
    const CommandRunner command(m_dir->path());

    const CommandRun listed = command.run({"--db", db, "--list-backups", "--json"});
    QCOMPARE(listed.status, 0);
    const QJsonArray list = listed.json()["backups"].toArray();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0]["path"].toString(), backups[0].path);
    QVERIFY(list[0]["contents"].toArray().contains(
        QStringLiteral("ООО \"Ромашка\": Годовая, 2019 год, 4 квартал — сотрудников 3")));
    const CommandRun shown = command.run({"--db", db, "--list-backups"});
    QVERIFY2(shown.out.startsWith(backups[0].madeAtText() + "  " + backups[0].path),
             qPrintable(shown.out));

    const CommandRun refused = command.run({"--db", db, "--restore", db, "--json"});
    QCOMPARE(refused.status, 1);
    QCOMPARE(Fixtures::allRows(db), mergedRows);

    const CommandRun restored = command.run({"--db", db, "--restore", backups[0].path, "--json"});
    QCOMPARE(restored.status, 0);
    const QJsonObject json = restored.json();
    QCOMPARE(json["restored_from"].toString(), backups[0].path);
    QVERIFY(QFileInfo::exists(json["backup"].toString()));
    QCOMPARE(Fixtures::allRows(json["backup"].toString()), mergedRows);
    QVERIFY(Fixtures::allRows(db) != mergedRows);
    QCOMPARE(Fixtures::allRows(db), Fixtures::allRows(backups[0].path));

    const CommandRun usage = command.run({"--db", db, "--restore", backups[0].path, "--pack", "x"});
    QCOMPARE(usage.status, 64);

    // The backup restored holds what the database now holds; the state it replaced does not.
    const CommandRun after = command.run({"--db", db, "--list-backups", "--json"});
    QCOMPARE(after.status, 0);
    QStringList same;
    for (const QJsonValue backup : after.json()["backups"].toArray())
        same << backup["path"].toString() + u' '
                + backup["same_as_database"].toVariant().toString();
    QCOMPARE(same, (QStringList{json["backup"].toString() + " false", backups[0].path + " true"}));
    QVERIFY2(command.run({"--db", db, "--list-backups"})
                 .out.contains(backups[0].path + "  " + backups[0].sizeText()
                               + "  совпадает с текущим состоянием базы\n"),
             "the mark is shown");

    // A database that is not there has no backups to list.
    const CommandRun missing = command.run({"--db", file("нет.db"), "--list-backups"});
    QCOMPARE(missing.status, 1);
    QVERIFY2(missing.err.contains("Причина: файл не существует"), qPrintable(missing.err));

#ifndef _WIN32
    // A pipe named as a backup is no backup: the list comes at once.
    QCOMPARE(mkfifo(QFile::encodeName(file("dat2612161431.bak")).constData(), 0600), 0);
    QProcess program;
    command.setUp(program);
    program.start(CommandRunner::programPath(), {"--db", db, "--list-backups"});
    const CommandRun beside = CommandRunner::finish(program, 20000);
    QCOMPARE(beside.status, 0);
    QVERIFY(!beside.out.contains("dat2612161431.bak"));
#endif
}

#ifndef _WIN32
// A restore cut off by a kill or a full disk: the database holds its old rows or the restored
// ones, whole, never a mix, and the engine finds it sound.
void TestRestore::restoreStoppedHalfWayLeavesOneStateOrTheOther_data()
{
    QTest::addColumn<int>("killAfterMs"); // 0: no kill, the disk fills instead
    QTest::newRow("full disk") << 0;
    for (const int ms : {20, 60, 150, 400})
        QTest::newRow(qPrintable(QStringLiteral("killed after %1 ms").arg(ms))) << ms;
}

void TestRestore::restoreStoppedHalfWayLeavesOneStateOrTheOther()
{
    QFETCH(int, killAfterMs);
    // A small database and a large backup: the restore writes many pages.
    const QString backup = file("dat2612161430.bak");
    Fixtures::createLargeDatabase(backup, 20000);
    Fixtures::createDatabase(m_db);
    const QString everything = "select count(*), total(payment_sum) from third_pu_payments"
                               " union all select count(*), 0 from third_pu";
    const QStringList old = Fixtures::queryRows(m_db, everything);
    const QStringList restored = Fixtures::queryRows(backup, everything);
    const qint64 size = QFileInfo(m_db).size();

    QProcess process;
    CommandRunner(m_dir->path()).setUp(process);
    if (killAfterMs == 0) {
        // The backup of the current state fits; the restored pages do not.
        process.setChildProcessModifier([size] {
            const rlimit lowered{rlim_t(size) * 4, rlim_t(size) * 4};
            setrlimit(RLIMIT_FSIZE, &lowered);
            std::signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(CommandRunner::programPath(), {"--db", m_db, "--restore", backup});
    QVERIFY(process.waitForStarted());
    if (killAfterMs > 0) {
        QTest::qWait(killAfterMs);
        process.kill();
    }
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(60000));
    if (killAfterMs == 0) {
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("База данных не восстановлена"));
    }
    QCOMPARE(Fixtures::queryText(m_db, "pragma integrity_check"), QStringLiteral("ok"));
    const QStringList now = Fixtures::queryRows(m_db, everything);
    QVERIFY2(now == old || now == restored, qPrintable(now.join(' ')));
    if (killAfterMs == 0)
        QCOMPARE(now, old);
}
#endif

// The real window, offscreen: after a merge, the link lists the backup made before it, the
// user picks it and says yes, and the grids show the persons as they were.
void TestRestore::windowRestoresThePickedBackup()
{
    setUpWindow();
    Fixtures::writePack(file("pack.txt"), Fixtures::demoPackLines());
    const QStringList before = Fixtures::allRows(db());
    MainWindow& window = *m_form;
    ScriptedDialogs& dialogs = *m_dialogs;
    const WindowControls ui(window);
    openDatabase();
    dialogs.expectPackFile(file("pack.txt"));
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    dialogs.expectWarning(Answer::Yes);
    dialogs.expectInformation();
    QTest::mouseClick(ui.mergeButton, Qt::LeftButton);
    QCOMPARE(ui.personGrid->model()->rowCount(), 4);
    // Chosen again, as after a restart: a backup of the merged state, the newest now.
    openDatabase();

    dialogs.expectBackupPick(1);
    dialogs.expectConfirmation(Answer::Yes);
    dialogs.expectInformation();
    emit ui.restoreLink->linkActivated(QStringLiteral("restore"));
    // The newest that differs from the database is picked to begin with: the state before the
    // merge. The one of the merged state says what it holds.
    const QList<BackupRow>& listed = dialogs.lastBackups;
    QCOMPARE(listed.size(), 2);
    QCOMPARE(dialogs.lastPreselected, 1);
    QVERIFY(listed[0].sameAsDatabase && !listed[1].sameAsDatabase);
    QCOMPARE(listed[0].packs.value(0), QStringLiteral("совпадает с текущим состоянием базы"));
    QVERIFY(!listed[1].packs.join(u' ').contains(QStringLiteral("совпадает")));
    QVERIFY2(dialogs.shown.value(dialogs.shown.size() - 2).contains("Восстановить базу данных"),
             qPrintable(dialogs.shown.join('\n')));
    QCOMPARE(ui.personGrid->model()->rowCount(), 3);
    SessionFiles::connection(window.session()).close();
    QCOMPARE(Fixtures::allRows(db()), before);
}

// The list of backups: a row for each, the one that holds what the database holds shown greyed,
// the one given picked to begin with; "Восстановить…" gives the row picked, "Отмена" none.
void TestRestore::listOfBackupsShowsAndPicks()
{
    const QList<BackupRow> rows{
        {"17.12.2026 13:40 (2)",
         "dat2612171340-2.bak",
         "40 КБ",
         {"совпадает с текущим состоянием базы", "ООО \"Ромашка\": Годовая — сотрудников 4"},
         true},
        {"17.12.2026 13:40",
         "dat2612171340.bak",
         "32 КБ",
         {"ООО \"Ромашка\": Годовая — сотрудников 3"},
         false},
    };
    for (const bool restore : {true, false}) {
        RestoreDialog dialog(QStringLiteral("/buh/data.db"), rows, 1);
        auto* list = dialog.findChild<QTableWidget*>("backupList");
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("dat2612171340-2.bak"));
        QCOMPARE(list->item(0, 3)->text(), rows[0].packs.join(u'\n'));
        QCOMPARE(list->item(1, 2)->text(), QStringLiteral("32 КБ"));
        QVERIFY(list->item(0, 0)->foreground() != list->item(1, 0)->foreground());
        QCOMPARE(list->selectedItems().value(0), list->item(1, 0));
        QTimer::singleShot(0, &dialog, [&dialog, restore, list] {
            // Tab goes from the list to the buttons and back; Enter in the list restores.
            QApplication::setActiveWindow(&dialog);
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QCOMPARE(tabWalk(list),
                     (QStringList{"backupList", "restoreButton", "cancelRestoreButton"}));
            if (restore)
                QTest::keyClick(list, Qt::Key_Return);
            else
                dialog.reject();
        });
        dialog.exec();
        QCOMPARE(dialog.picked(), restore ? std::optional<int>(1) : std::nullopt);
    }
}

QTEST_MAIN(TestRestore)
#include "test_restore.moc"
