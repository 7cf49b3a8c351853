// The command pu3merge-cli: its options, exit statuses, JSON result, work log and questions, on a
// fixture database and pack files written in Windows-1251. Most runs go through Command::run
// inside this process, on files in place of the standard streams; the real program is started
// for what needs a process of its own: killed half-way, a terminal made by script, its exit
// status, help and version.

#include "core/Clock.h"
#include "db/Schema.h"
#include "pack/MonthAmounts.h"
#include "cli/CommandResult.h"
#include "demo/Fixtures.h"
#include "support/CommandRunner.h"
#include "support/CsvReader.h"
#include "support/GuardedFiles.h"
#include "support/OtherProgram.h"
#include "support/PackLines.h"
#include "support/WorkbookReader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace PackLines;

namespace {

// A fixture database and a pack file of the given lines, in a folder of their own.
struct MergeFiles {
    explicit MergeFiles(const QStringList& lines)
    {
        Fixtures::createDatabase(db);
        Fixtures::writePack(packPath, lines);
    }

    // The options that name the two files: --db and --pack.
    QStringList options() const { return {"--db", db, "--pack", packPath}; }
    // Every row of the database, to compare before and after a run.
    QStringList rows() const { return Fixtures::allRows(db); }

    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    const QString packPath = dir.filePath("pack.txt");
};

// Ivanov's May: his record is found by its number, and the merge runs to its end.
QStringList oneMonthOfIvanov()
{
    return pack({Ivanov, month(5, "555")});
}

// Ivanov's May, then Petrova's June: her number is blank, so she is found by name, with a
// question.
QStringList packWithANameQuestion()
{
    return pack({Ivanov, month(5, "555"), person("   ", "Петрова", "Мария", ""), month(6, "666")});
}

} // namespace

class TestCommand : public QObject
{
    Q_OBJECT
private slots:
    void commandKilledDuringAMergeLeavesTheFileAsItWas();
#ifndef _WIN32
    void commandInterruptedWritesOutItsLog_data();
    void commandInterruptedWritesOutItsLog();
    void commandInterruptedAtAQuestion_data();
    void commandInterruptedAtAQuestion();
    void commandInterruptedWhileTheBackupIsCopied();
#endif
    void commandExitStatuses_data();
    void commandExitStatuses();
    void commandRefusesAnOptionGivenTwice_data();
    void commandRefusesAnOptionGivenTwice();
    void commandRefusesThePackFileOfTheDatabase_data();
    void commandRefusesThePackFileOfTheDatabase();
    void commandWithADatabaseReadsNoSettings();
    void commandWritesTheLogToStdout();
    void commandNameQuestion_data();
    void commandNameQuestion();
    void commandTypedAnswers_data();
    void commandTypedAnswers();
    void commandGivenFileThatIsNoFile_data();
    void commandGivenFileThatIsNoFile();
    void commandJsonResult_data();
    void commandJsonResult();
    void commandTellsWhyAFileDidNotOpen_data();
    void commandTellsWhyAFileDidNotOpen();
    void commandTakesTheDatabasePathTrimmed_data();
    void commandTakesTheDatabasePathTrimmed();
    void commandDryRunChangesNothing();
#ifndef _WIN32
    void commandDryRunOnAWalDatabaseKeepsTheRows();
#endif
    void commandProgressOnATerminal();
    void commandInputEndsOnATerminal_data();
    void commandInputEndsOnATerminal();
    void programExitStatuses_data();
    void programExitStatuses();
    void programHelpAndVersion();
    void helpListsTheExitStatusesOfEveryUse();
    void commandWritesTheReport();
    void commandWritesNoReportOverItsFiles_data();
    void commandWritesNoReportOverItsFiles();

private:
    // Runs with no settings file of the outside program: nothing is proposed.
    CommandRunner runner() const
    {
        return CommandRunner(m_appData.path());
    }

    QTemporaryDir m_appData;
};

void TestCommand::commandKilledDuringAMergeLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createLargeDatabase(db, 5000);
    Fixtures::writeLargePack(dir.filePath("pack.txt"), 5000);
    const QString everything = "select group_concat(payment_sum) from third_pu_payments"
                               " union all select count(*) from third_pu_experience"
                               " union all select count(*) from third_pu";
    const QStringList before = Fixtures::queryRows(db, everything);

    QProcess process;
    runner().setUp(process);
    process.start(CommandRunner::programPath(),
                  {"--db", db, "--pack", dir.filePath("pack.txt"), "--yes"});
    // Killed once it has written the data of a good number of persons.
    QByteArray out;
    while (out.count("Загружаем данные о начислениях") < 300 && process.waitForReadyRead(60000))
        out += process.readAllStandardOutput();
    QVERIFY2(out.count("Загружаем данные о начислениях") >= 300, out.right(300).constData());
    process.kill();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    // The engine's journal brings the file back when it is next opened.
    QCOMPARE(Fixtures::queryRows(db, "pragma integrity_check"), QStringList{"ok"});
    QCOMPARE(Fixtures::queryRows(db, everything), before);
}

#ifndef _WIN32
void TestCommand::commandInterruptedWritesOutItsLog_data()
{
    QTest::addColumn<bool>("json"); // the log then goes to the error stream
    QTest::newRow("log to a file") << false;
    QTest::newRow("log to the error stream, with --json") << true;
}

void TestCommand::commandInterruptedWritesOutItsLog()
{
    // The log goes to a file in blocks; Ctrl+C in the middle of the merge stops it there, undoes
    // it and writes out every line, the last of them whole.
    QFETCH(bool, json);
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createLargeDatabase(db, 30000);
    Fixtures::writeLargePack(dir.filePath("pack.txt"), 30000);
    const QString everything = "select group_concat(payment_sum) from third_pu_payments"
                               " union all select count(*) from third_pu_experience";
    const QStringList before = Fixtures::queryRows(db, everything);

    const QString logPath = dir.filePath(json ? "err.txt" : "out.txt");
    QProcess process;
    runner().setUp(process);
    process.setStandardOutputFile(dir.filePath("out.txt"));
    process.setStandardErrorFile(dir.filePath("err.txt"));
    QStringList arguments{"--db", db, "--pack", dir.filePath("pack.txt"), "--yes"};
    if (json)
        arguments << "--json";
    process.start(CommandRunner::programPath(), arguments);
    QVERIFY(process.waitForStarted());
    // Once the file holds a good number of persons: it gets them within a second.
    QTRY_VERIFY_WITH_TIMEOUT(
        Fixtures::readBytes(logPath).count("Загружаем данные о начислениях") >= 300, 30000);
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);

    const QString log = QString::fromUtf8(Fixtures::readBytes(logPath));
    QVERIFY(log.endsWith('\n'));
    QVERIFY2(log.contains("Изменения этого объединения отменены, база данных не изменилась\n"),
             qPrintable(log.right(500)));
    // The failure is told on the error stream, after the log's lines when they go there too.
    QVERIFY(QString::fromUtf8(Fixtures::readBytes(dir.filePath("err.txt")))
                .contains("Объединение прервано нажатием Ctrl+C"));
    // Stopped half-way: every person begun before the stop is in the log, each whole.
    const qsizetype persons = log.count("\nСотрудник: ");
    QVERIFY(persons >= 300 && persons < 30000);
    QVERIFY(log.count("\nЗагружаем данные о начислениях и взносах\n") >= persons - 1);
    QCOMPARE(Fixtures::queryRows(db, everything), before);
}

// Ctrl+C typed on the terminal at a question (the interrupt character, which the terminal
// turns into the signal): the question waits no longer, the merge is undone, the log (into a
// file, in blocks) is written out whole, and the status is 2, as for Ctrl+C during the walk.
void TestCommand::commandInterruptedAtAQuestion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("typed"); // one entry at each question, the last Ctrl+C
    QTest::addColumn<QString>("logEnd");    // the last line of the log

    const QString undone = "Изменения этого объединения отменены, база данных не изменилась";
    QTest::newRow("at the name question")
        << QStringList{"--keep-months", "1"} << QStringList{"\x03"} << undone;
    QTest::newRow("at the second name question, the first answered")
        << QStringList{"--keep-months", "1"} << QStringList{"д\r", "\x03"} << undone;
    QTest::newRow("at the months warning")
        << QStringList{} << QStringList{"\x03"} << "Выбран файл пачки ПУ-3 с новыми данными %1";
}

void TestCommand::commandInterruptedAtAQuestion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, typed);
    QFETCH(QString, logEnd);
    if (QStandardPaths::findExecutable("script").isEmpty())
        QSKIP("no script command to give the command a terminal");

    // Two records whose persons are found by name, each with a question.
    const MergeFiles files(
        pack({person("9999999X999PB9", "Иванов", "Иван", "Иванович"), month(5, "555"),
              person("8888888Y888PB8", "Петрова", "Мария", ""), month(6, "666")}));
    const QStringList before = files.rows();
    const QString logPath = files.dir.filePath("log.txt");

    QProcess process;
    runner().setUp(process);
    QStringList command = QStringList{CommandRunner::programPath()} + files.options() + arguments;
    for (QString& word : command)
        word = "'" + word + "'";
    // The program in the shell's place, so that the signal is its alone; the log into a file.
    process.start("script",
                  {"-qec", "exec " + command.join(u' ') + " >'" + logPath + "'", "/dev/null"});
    QString out;
    qsizetype asked = 0;
    QDeadlineTimer deadline(30000);
    while (asked < typed.size() && !deadline.hasExpired() && process.waitForReadyRead(1000)) {
        out += QString::fromUtf8(process.readAll());
        while (asked < typed.size() && out.count("[д/н]:") > asked)
            process.write(typed[asked++].toUtf8());
    }
    QCOMPARE(asked, typed.size());
    // No more waiting at the question: the command ends by itself.
    const bool ended = process.waitForFinished(20000);
    out += QString::fromUtf8(process.readAll());
    out.remove(u'\r');
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(ended, qPrintable(out));
    QVERIFY2(process.exitCode() == 2, qPrintable(out));
    QCOMPARE(out.count("[д/н]:"), typed.size());
    QVERIFY2(out.endsWith("Объединение прервано нажатием Ctrl+C.\n"), qPrintable(out));

    const QString log = QString::fromUtf8(Fixtures::readBytes(logPath));
    QVERIFY2(log.endsWith(logEnd.arg(QDir::toNativeSeparators(files.packPath)) + "\n"),
             qPrintable(log));
    QCOMPARE(files.rows(), before);
}

// Ctrl+C while the database is backed up, before the merge: the copy stops, no backup and no
// partial copy is left, and the command ends before the merge writes anything, with the message
// and status 2. The signal comes from the clock that names the backup, inside this process.
void TestCommand::commandInterruptedWhileTheBackupIsCopied()
{
    const MergeFiles files(oneMonthOfIvanov());
    const QStringList before = files.rows();

    // Should no watch take it, the signal ends up here rather than ending the test.
    static bool reachedTheTest = false;
    reachedTheTest = false;
    struct sigaction own = {};
    own.sa_handler = [](int) { reachedTheTest = true; };
    sigemptyset(&own.sa_mask);
    struct sigaction testsOwn = {};
    QCOMPARE(sigaction(SIGINT, &own, &testsOwn), 0);
    bool raised = false;
    Clock::setNow([&raised] {
        if (!raised) {
            raised = true;
            ::raise(SIGINT);
        }
        return QDateTime::currentDateTime();
    });
    const CommandRun result = runner().run(files.options() + QStringList{"--yes"});
    Clock::setNow({});
    sigaction(SIGINT, &testsOwn, nullptr);

    QVERIFY(raised);
    QVERIFY(!reachedTheTest);
    QVERIFY2(result.status == 2, qPrintable(result.err));
    QVERIFY2(result.err.endsWith("Объединение прервано нажатием Ctrl+C.\n"),
             qPrintable(result.err));
    // The backup's copy stopped at its first step, nothing of it left; the merge never began.
    QVERIFY2(result.out.endsWith("Причина: копирование прервано нажатием Ctrl+C\n"),
             qPrintable(result.out));
    QVERIFY(result.out.contains("Не удалось создать резервную копию "));
    QVERIFY(!result.out.contains("Начало загрузки данных"));
    QCOMPARE(files.rows(), before);
    QCOMPARE(QDir(QFileInfo(files.db).path()).entryList({QStringLiteral("*.bak*")}, QDir::Files),
             QStringList());
}
#endif

void TestCommand::commandExitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrHas");
    QTest::addColumn<bool>("backup");

    const QStringList good = oneMonthOfIvanov();
    QTest::newRow("merged") << QStringList{"--yes"} << good << 0 << "" << true;
    QTest::newRow("merged keeping months")
        << QStringList{"--keep-months", "3"} << good << 0 << "" << true;
    QTest::newRow("warning answered no without a terminal")
        << QStringList{} << good << 1 << "Вы не указали месяцы" << true;
    QTest::newRow("check stops") << QStringList{"--yes"} << pack({Ivanov}, "1") << 1
                                 << "Учетный номер плательщика в исходной и загружаемой пачке не "
                                    "совпадает"
                                 << true;
    QTest::newRow("failure") << QStringList{"--yes"} << pack({Ivanov, month(5, "1,2,3")}) << 2
                             << inIvanov(4) + "сумма \"1,2,3\" не является числом." << true;
    QTest::newRow("missing pack file") << QStringList{"--yes", "--pack", "missing.txt"} << good << 1
                                       << "Не удалось открыть файл\nПричина: файл не существует\n"
                                       << false;
    QTest::newRow("database in a missing folder")
        << QStringList{"--db", "no/such/folder/data.db"} << good << 1 << "Не удалось открыть файл"
        << false;
    // Found before anything is written: no backup either.
    QTest::newRow("unknown organisation")
        << QStringList{"--organization", "99"} << good << 64 << "нет организации с id 99" << false;
    QTest::newRow("pack not a draft of the organisation")
        << QStringList{"--package", "3"} << good << 64 << "нет черновой пачки ПУ-3 с id 3" << false;
    // As in the window: the merge's own check stops at the empty person list.
    QTest::newRow("organisation without drafts")
        << QStringList{"--yes", "--organization", "4"} << good << 1
        << "Таблица с данными пуста, объединение невозможно" << true;
    QTest::newRow("unknown option")
        << QStringList{"--force"} << good << 64 << "неизвестный параметр «--force»" << false;
    QTest::newRow("months out of range")
        << QStringList{"--keep-months", "13"} << good << 64 << "--keep-months" << false;
    QTest::newRow("bad experience mode")
        << QStringList{"--experience", "both"} << good << 64 << "--experience" << false;
}

void TestCommand::commandExitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    QFETCH(int, status);
    QFETCH(QString, stderrHas);
    QFETCH(bool, backup);

    const MergeFiles files(lines);
    QStringList all = files.options();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const qsizetype given = all.indexOf(arguments[i]);
        if ((arguments[i] == u"--db" || arguments[i] == u"--pack") && given >= 0) {
            all[given + 1] = files.dir.filePath(arguments[++i]);
            continue;
        }
        all << arguments[i];
    }
    const CommandRun result = runner().run(all);
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(result.err.contains(stderrHas), qPrintable(result.err));
    QCOMPARE(QDir(files.dir.path()).entryList({"*.bak"}).size(), backup ? 1 : 0);
    if (status == 64 && !backup)
        QVERIFY(result.out.isEmpty());
}

// An option given twice is no choice between the two: the command does nothing and names it,
// whichever of its spellings came (--db a --db b, --db=a, -h and --help).
void TestCommand::commandRefusesAnOptionGivenTwice_data()
{
    QTest::addColumn<QStringList>("arguments"); // after --db data.db --pack pack.txt
    QTest::addColumn<QString>("named");

    QTest::newRow("--db") << QStringList{"--db", "other.db"} << "--db";
    QTest::newRow("--db=") << QStringList{"--db=data.db"} << "--db";
    QTest::newRow("--pack") << QStringList{"--pack", "pack.txt"} << "--pack";
    QTest::newRow("--organization")
        << QStringList{"--organization", "1", "--organization", "1"} << "--organization";
    QTest::newRow("--package") << QStringList{"--package", "1", "--package", "2"} << "--package";
    QTest::newRow("--keep-months")
        << QStringList{"--keep-months", "3", "--keep-months", "5"} << "--keep-months";
    QTest::newRow("--experience") << QStringList{"--experience", "add", "--experience", "replace"}
                                  << "--experience";
    QTest::newRow("--confirm-name")
        << QStringList{"--confirm-name", "yes", "--confirm-name=no"} << "--confirm-name";
    QTest::newRow("--report") << QStringList{"--report", "a.csv", "--report", "b.csv"}
                              << "--report";
    QTest::newRow("--yes") << QStringList{"--yes", "--yes"} << "--yes";
    QTest::newRow("--dry-run") << QStringList{"--dry-run", "--dry-run"} << "--dry-run";
    QTest::newRow("--json") << QStringList{"--json", "--yes", "--json"} << "--json";
    QTest::newRow("--check") << QStringList{"--check", "--check"} << "--check";
    QTest::newRow("--help") << QStringList{"--help", "--help"} << "--help";
    QTest::newRow("-h and --help") << QStringList{"-h", "--help"} << "--help";
    QTest::newRow("--version") << QStringList{"--version", "--version"} << "--version";
    // The database's own uses, with a --pack that they refuse: the repeat is named first.
    QTest::newRow("--restore") << QStringList{"--restore", "a.bak", "--restore", "b.bak"}
                               << "--restore";
    QTest::newRow("--list-backups")
        << QStringList{"--list-backups", "--list-backups"} << "--list-backups";
}

void TestCommand::commandRefusesAnOptionGivenTwice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    const MergeFiles files(oneMonthOfIvanov());
    const QStringList rows = files.rows();
    const QStringList entries
        = QDir(files.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    CommandRunner command = runner();
    command.workingFolder = files.dir.path();
    const CommandRun result = command.run(QStringList{"--db", "data.db", "--pack", "pack.txt"}
                                          + arguments);

    QCOMPARE(result.status, 64);
    QCOMPARE(result.err,
             "pu3merge-cli: параметр " + named
                 + " указан более одного раза\nСправка: pu3merge-cli --help\n");
    if (arguments.contains("--json"))
        QCOMPARE(result.json()["status"].toString(), "usage");
    else
        QCOMPARE(result.out, QString());
    QCOMPARE(QDir(files.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    QCOMPARE(files.rows(), rows);
}

// A --pack that names the database, one of its engine's files or one of its backups would be
// read as a pack after the backup was made and then refused for its format: it is refused
// before anything is written, with what the file is.
void TestCommand::commandRefusesThePackFileOfTheDatabase_data()
{
    QTest::addColumn<QString>("packPath"); // in the folder of the database
    QTest::addColumn<bool>("configured");  // the database named by dpu.cfg, not by --db
    QTest::addColumn<QString>("what");

    const QString database = "файлом базы данных";
    QTest::newRow("the database") << "data.db" << false << database;
    QTest::newRow("the database by another name") << "sub/../data.db" << false << database;
    QTest::newRow("the database that dpu.cfg names") << "data.db" << true << database;
#ifndef _WIN32
    QTest::newRow("a symbolic link to the database") << "link.db" << false << database;
    QTest::newRow("a hard link to the database") << "hard.db" << false << database;
#endif
    const QString engine = "служебным файлом базы данных";
    QTest::newRow("its journal") << "data.db-journal" << false << engine;
    QTest::newRow("its write-ahead log") << "data.db-wal" << false << engine;
    QTest::newRow("its write-ahead log's index") << "data.db-shm" << true << engine;
    QTest::newRow("a backup of it")
        << "dat2612161430.bak" << false << "резервной копией базы данных";
}

void TestCommand::commandRefusesThePackFileOfTheDatabase()
{
    QFETCH(QString, packPath);
    QFETCH(bool, configured);
    QFETCH(QString, what);

    const MergeFiles files(oneMonthOfIvanov());
    const QTemporaryDir& dir = files.dir;
    const QStringList rows = files.rows();
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QVERIFY(QFile::copy(files.db, dir.filePath("dat2612161430.bak")));
#ifndef _WIN32
    QVERIFY(QFile::link(files.db, dir.filePath("link.db")));
    QCOMPARE(::link(QFile::encodeName(files.db).constData(),
                    QFile::encodeName(dir.filePath("hard.db")).constData()),
             0);
#endif
    // A side file of the engine holds a pack here, so that only its name can refuse it.
    if (packPath.startsWith("data.db-"))
        QVERIFY(QFile::copy(files.packPath, dir.filePath(packPath)));
    QTemporaryDir settings;
    Fixtures::writeBytes(settings.filePath("dpu.cfg"),
                         "<dpu><preferences><dpu.datasource.sqliteFilePth>"
                             + QFile::encodeName(files.db)
                             + "</dpu.datasource.sqliteFilePth></preferences></dpu>");
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray database = Fixtures::readBytes(files.db);

    CommandRunner command(configured ? settings.path() : m_appData.path());
    command.workingFolder = dir.path();
    QStringList arguments{"--json", "--pack", packPath, "--yes"};
    if (!configured)
        arguments << "--db"
                  << "data.db";
    const CommandRun result = command.run(arguments);

    const QString text = "файл пачки (--pack) не может быть " + what;
    QVERIFY2(result.status == 64, qPrintable(result.err));
    QVERIFY2(result.err.endsWith("pu3merge-cli: " + text + "\n"), qPrintable(result.err));
    QCOMPARE(result.json()["message"].toString(), text);
    // No backup, nothing written into the database or beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    QVERIFY(Fixtures::readBytes(files.db) == database);
    // The check of such a file with the database is refused alike: it would read the database
    // as a pack.
    if (!configured) {
        const CommandRun checked = command.run(
            {"--check", "--json", "--pack", packPath, "--db", "data.db"});
        QVERIFY2(checked.status == 64, qPrintable(checked.err));
        QCOMPARE(checked.json()["message"].toString(), text);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    }
    if (packPath.startsWith("data.db-"))
        QVERIFY(QFile::remove(dir.filePath(packPath)));
    QCOMPARE(files.rows(), rows);
}

void TestCommand::commandWithADatabaseReadsNoSettings()
{
    const MergeFiles files(oneMonthOfIvanov());
    // A settings file of the outside program that cannot be read: only the proposed path needs it.
    QTemporaryDir appData;
    Fixtures::writeBytes(appData.filePath("dpu.cfg"),
                         "<dpu><preferences><dpu.datasource.sqliteFilePth><x/>"
                         "</dpu.datasource.sqliteFilePth></preferences></dpu>");
    const CommandRunner command(appData.path());

    const CommandRun given = command.run(files.options() + QStringList{"--yes"});
    QVERIFY2(given.status == 0, qPrintable(given.err));

    const CommandRun proposed = command.run({"--pack", files.packPath, "--yes"});
    QCOMPARE(proposed.status, 2);
    QVERIFY2(proposed.err.contains("одним текстом"), qPrintable(proposed.err));
}

void TestCommand::commandWritesTheLogToStdout()
{
    const MergeFiles files(pack({person("   ", "Петрова", "Мария", ""), month(5, "555")}));
    const QString& db = files.db;
    // A relative pack path comes out absolute, as a dialog would give it.
    CommandRunner command = runner();
    command.workingFolder = files.dir.path();
    const CommandRun result = command.run({"--db", db, "--pack", "pack.txt", "--keep-months", "2",
                                           "--experience", "add", "--confirm-name", "yes"});
    QCOMPARE(result.status, 0);
    const QStringList out = result.out.split(u'\n');
    QCOMPARE(out.first(), "Выбран файл базы данных ВводДПУ " + QDir::toNativeSeparators(db));
    QVERIFY(out.contains("Начало загрузки данных. Исходные данные за месяцы 1-2 будут сохранены"));
    QCOMPARE(out.mid(out.size() - 9, 4),
             QStringList({"Сотрудник:     Петрова Мария  01", "Личный номер пуст, ищем по ФИО",
                          "Сотрудник найден", "Загружаем данные о начислениях и взносах"}));
    QCOMPARE(
        out.mid(out.size() - 5, 2),
        QStringList(
            {"", "Итого: записей о сотрудниках прочитано 1, из них пропущено не исходящих 0"}));
    QCOMPARE(out.last(), QString()); // the line feed after the last line
    QVERIFY(out.join(u'\n').contains(QDir::toNativeSeparators(files.packPath)));
    QVERIFY2(result.err.contains(
                 "Найден сотрудник 4050681B002PB7 Петрова Мария  01\nЭто правильная запись?"),
             qPrintable(result.err));
    QCOMPARE(
        Fixtures::queryText(
            db, "select payment_sum from third_pu_payments where third_pu_id = 2 and month = 5"),
        QString("555"));
}

// The question about a person found by name: "no" creates a person, so it is answered only
// by the options or on a terminal. Without either, the merge stops and undoes what it wrote
// before the question (here the first person's month).
void TestCommand::commandNameQuestion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message"); // empty for null
    QTest::addColumn<int>("created");     // -1: nothing written at all

    const QString cannotAsk = "Нужен ответ на вопрос о сотруднике, найденном по ФИО, а терминала "
                              "нет: укажите --confirm-name yes или --confirm-name no";
    QTest::newRow("no answer and no terminal") << QStringList() << "stopped" << cannotAsk << -1;
    QTest::newRow("ask without a terminal")
        << QStringList{"--confirm-name", "ask"} << "stopped" << cannotAsk << -1;
    QTest::newRow("trial run without a terminal")
        << QStringList{"--dry-run"} << "stopped" << cannotAsk << -1;
    QTest::newRow("answered no") << QStringList{"--confirm-name", "no"} << "done" << QString() << 1;
    QTest::newRow("answered yes") << QStringList{"--confirm-name", "yes"} << "done" << QString()
                                  << 0;
}

void TestCommand::commandNameQuestion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(int, created);

    const MergeFiles files(packWithANameQuestion());
    const QString& db = files.db;
    const QStringList before = files.rows();
    const CommandRun result = runner().run(QStringList{"--json"} + files.options()
                                           + QStringList{"--keep-months", "1"} + arguments);
    const QJsonObject json = result.json();
    QVERIFY2(json["status"] == status, qPrintable(result.out + result.err));
    QCOMPARE(result.status, status == u"done" ? 0 : 1);
    QCOMPARE(json["message"].isNull() ? QString() : json["message"].toString(), message);
    // The question is shown whatever becomes of it.
    QVERIFY2(result.err.contains("Найден сотрудник 4050681B002PB7 Петрова Мария  01\n"
                                 "Это правильная запись?\n"),
             qPrintable(result.err));
    if (created < 0) {
        QVERIFY2(result.err.contains("Это правильная запись?\n" + message + "\n"
                                     + "Изменения этого объединения отменены, база данных не "
                                       "изменилась\n"),
                 qPrintable(result.err));
        QCOMPARE(files.rows(), before);
        return;
    }
    QCOMPARE(Fixtures::queryText(db, "select count(*) from third_pu where last_name = 'Петрова'"),
             QString::number(1 + created));
    // The month went to the person found, or to the one created.
    QCOMPARE(Fixtures::queryText(db,
                                 "select group_concat(payment_sum) from third_pu_payments"
                                 " where month = 6 and third_pu_id ="
                                 " (select max(id) from third_pu where last_name = 'Петрова')"),
             QString("666"));
}

// Answers typed on a terminal: the question is asked again until a word it takes comes, either
// language and either case; the end of the input is no answer and stops the merge, undone.
void TestCommand::commandTypedAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("created"); // -1: nothing written at all

    const QStringList keep = {"--keep-months", "1"};
    QTest::newRow("д") << keep << "д\n" << 1 << 0 << 0;
    QTest::newRow("Да, with blanks") << keep << "  Да \n" << 1 << 0 << 0;
    QTest::newRow("yes") << keep << "YES\n" << 1 << 0 << 0;
    QTest::newRow("н") << keep << "н\n" << 1 << 0 << 1;
    QTest::newRow("no") << keep << "no\n" << 1 << 0 << 1;
    QTest::newRow("other words, then нет") << keep << "может быть\n\nнет\n" << 3 << 0 << 1;
    QTest::newRow("the input ends") << keep << "" << 1 << 1 << -1;
    QTest::newRow("the input ends after other words") << keep << "ok\n" << 2 << 1 << -1;
    // The months warning first, then the name question.
    QTest::newRow("warning answered yes") << QStringList() << "y\nд\n" << 2 << 0 << 0;
    QTest::newRow("warning answered no") << QStringList() << "n\n" << 1 << 1 << -1;
}

void TestCommand::commandTypedAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, typed);
    QFETCH(int, asked);
    QFETCH(int, status);
    QFETCH(int, created);

    const MergeFiles files(packWithANameQuestion());
    const QStringList before = files.rows();
    CommandRunner command = runner();
    command.typed = typed;
    const CommandRun result = command.run(files.options() + arguments);

    QVERIFY2(result.status == status, qPrintable(result.err));
    QCOMPARE(result.err.count("\n[д/н]: \n"), asked);
    if (created < 0) {
        QCOMPARE(files.rows(), before);
        return;
    }
    QCOMPARE(
        Fixtures::queryText(files.db, "select count(*) from third_pu where last_name = 'Петрова'"),
        QString::number(1 + created));
}

// A --db or --pack that names no file to read: before anything is done the command says so,
// with the reason, logs the path in its absolute form, and stops with status 1. No backup,
// and no empty database is left under a mistyped name.
void TestCommand::commandGivenFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("path"); // relative to the working folder
    QTest::addColumn<QString>("reason");

    const QString missing = "Причина: файл не существует";
    const QString folder = "Причина: это папка, а не файл";
    const QString db = "--db", packFile = "--pack";
    QTest::newRow("database name that does not exist") << db << "dat.db" << missing;
    QTest::newRow("database in a missing folder") << db << "no/such/data.db" << missing;
    QTest::newRow("database is a folder") << db << "folder" << folder;
#ifndef _WIN32
    // (Windows has no permission bits for it: a file without access there takes an access list.)
    QTest::newRow("database without access") << db << "locked.db"
                                             << "Причина: нет доступа к файлу";
#endif
    QTest::newRow("pack that does not exist") << packFile << "missing.txt" << missing;
    QTest::newRow("pack is a folder") << packFile << "folder" << folder;
#ifndef _WIN32
    const QString device = "Причина: это устройство или канал, а не файл";
    QTest::newRow("pack is a device") << packFile << "/dev/null" << device;
    QTest::newRow("pack is a pipe") << packFile << "pipe" << device;
    QTest::newRow("database is a device") << db << "/dev/null" << device;
    QTest::newRow("database is a pipe") << db << "pipe" << device;
#endif
}

void TestCommand::commandGivenFileThatIsNoFile()
{
    QFETCH(QString, option);
    QFETCH(QString, path);
    QFETCH(QString, reason);

    const MergeFiles files(oneMonthOfIvanov());
    const QTemporaryDir& dir = files.dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
#ifndef _WIN32
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0);
    Fixtures::createDatabase(dir.filePath("locked.db"));
    QVERIFY(QFile::setPermissions(dir.filePath("locked.db"), {}));
    if (path == u"locked.db" && QFileInfo(dir.filePath("locked.db")).isReadable())
        QSKIP("this user may read every file");
#endif
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList rows = files.rows();

    QStringList arguments = {"--db", "data.db", "--pack", "pack.txt", "--yes"};
    arguments[arguments.indexOf(option) + 1] = path;
    CommandRunner command = runner();
    command.workingFolder = dir.path();
    const CommandRun result = command.run(arguments);

    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, "Не удалось открыть файл\n" + reason + "\n");
    QCOMPARE(result.out,
             "Не удалось открыть файл "
                 + QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath(path)) + "\n" + reason
                 + "\n");
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    QCOMPARE(files.rows(), rows);
}

// With --json standard output holds one object and nothing else, whatever the ending.
void TestCommand::commandJsonResult_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");  // empty for null
    QTest::addColumn<int>("organization"); // -1 for null
    QTest::addColumn<int>("package");      // -1 for null
    QTest::addColumn<int>("persons");
    QTest::addColumn<bool>("backup");

    const QStringList good = oneMonthOfIvanov();
    QTest::newRow("done") << QStringList{"--yes", "--experience", "add"} << good << "done" << 0
                          << "" << 1 << 1 << 1 << true;
    QTest::newRow("stopped by a check")
        << QStringList{"--yes", "--organization", "4"} << good << "stopped" << 1
        << "Таблица с данными пуста, объединение невозможно" << 4 << -1 << 0 << true;
    QTest::newRow("failed") << QStringList{"--yes"} << pack({Ivanov, month(5, "1,2,3")}) << "failed"
                            << 2 << inIvanov(4) + "сумма \"1,2,3\" не является числом." << 1 << 1
                            << 1 << true;
    QTest::newRow("usage") << QStringList{"--keep-months", "13"} << good << "usage" << 64
                           << "недопустимое значение --keep-months: «13»" << -1 << -1 << 0 << false;
    // The ids that were never used are no part of the result.
    QTest::newRow("unknown organisation")
        << QStringList{"--organization", "99"} << good << "usage" << 64
        << "в базе данных нет организации с id 99" << -1 << -1 << 0 << false;
    QTest::newRow("pack not a draft of the organisation")
        << QStringList{"--package", "3"} << good << "usage" << 64
        << "у организации с id 1 нет черновой пачки ПУ-3 с id 3" << -1 << -1 << 0 << false;
}

void TestCommand::commandJsonResult()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, organization);
    QFETCH(int, package);
    QFETCH(int, persons);
    QFETCH(bool, backup);

    const MergeFiles files(lines);
    const QString db = QDir::toNativeSeparators(files.db);
    const QString packPath = QDir::toNativeSeparators(files.packPath);
    const CommandRun result = runner().run(QStringList{"--json", "--db", db, "--pack", packPath}
                                           + arguments);
    QCOMPARE(result.status, exitCode);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
             qPrintable(result.out));
    const QJsonObject json = document.object();
    QCOMPARE(
        json.keys(),
        QStringList({"backup",  "backups",         "check",      "counts",     "database",
                     "dry_run", "exit_code",       "experience", "findings",   "keep_months",
                     "message", "organization_id", "pack",       "package_id", "reconciliation",
                     "report",  "restored_from",   "seconds",    "status",     "warnings"}));
    // The reconciliation of a merge that went to its end; no report without --report.
    QCOMPARE(json["reconciliation"].isObject(), exitCode == 0);
    QVERIFY(json["report"].isNull());
    QCOMPARE(json["warnings"], QJsonValue(QJsonArray()));
    QCOMPARE(json["status"].toString(), status);
    QCOMPARE(json["exit_code"].toInt(), exitCode);
    QCOMPARE(json["database"].toString(), db);
    QCOMPARE(json["pack"].toString(), packPath);
    const QStringList backups = QDir(files.dir.path()).entryList({"*.bak"});
    QCOMPARE(backups.size(), backup ? 1 : 0);
    if (backup)
        QCOMPARE(json["backup"].toString(),
                 QDir::toNativeSeparators(files.dir.filePath(backups.first())));
    else
        QVERIFY(json["backup"].isNull());
    QCOMPARE(json["organization_id"].isNull() ? -1 : json["organization_id"].toInt(), organization);
    QCOMPARE(json["package_id"].isNull() ? -1 : json["package_id"].toInt(), package);
    QCOMPARE(json["keep_months"].toInt(), 0);
    QCOMPARE(json["experience"].toString(), arguments.contains("add") ? "add" : "replace");
    QCOMPARE(json["dry_run"], QJsonValue(false));
    const QJsonObject counts = json["counts"].toObject();
    QCOMPARE(counts.keys(),
             QStringList({"created", "experience_lines", "found_after_latin", "found_by_name",
                          "found_by_number", "month_lines", "month_lines_without_values",
                          "months_kept", "persons", "skipped"}));
    QCOMPARE(counts["persons"].toInt(), persons);
    QCOMPARE(counts["found_by_number"].toInt(), persons);
    if (message.isEmpty())
        QVERIFY(json["message"].isNull());
    else
        QCOMPARE(json["message"].toString(), message);
    QVERIFY(json["seconds"].isDouble() && json["seconds"].toDouble() >= 0);

    // The work log went to stderr instead.
    if (status != u"usage")
        QVERIFY2(result.err.contains("Выбран файл базы данных ВводДПУ " + db),
                 qPrintable(result.err));
    if (status == u"stopped")
        QVERIFY(result.err.contains(message + "\n" + message + "\n")); // the notice, the log line
}

// A file that is there but does not open: the reason goes to stderr and into the result as well
// as into the log, which may be elsewhere.
void TestCommand::commandTellsWhyAFileDidNotOpen_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("reason");

    QTest::newRow("database that is no database")
        << "--db"
        << "text"
        << "Причина: файл не является базой данных программы ВводДПУ";
    QTest::newRow("database held by the outside program")
        << "--db"
        << "held"
        << "Причина: файл занят другой программой: ВводДПУ или окном «Объединение пачек ПУ-3» (оно "
           "держит выбранную в нем базу данных до выхода или выбора другого файла); закройте ВводДПУ "
           "или выйдите из окна кнопкой «Выход» и выберите файл снова";
    QTest::newRow("pack path over 259 characters") << "--pack"
                                                   << "long"
                                                   << "Причина: путь к файлу длиннее 259 знаков";
}

void TestCommand::commandTellsWhyAFileDidNotOpen()
{
    QFETCH(QString, option);
    QFETCH(QString, problem);
    QFETCH(QString, reason);

    const MergeFiles files(oneMonthOfIvanov());
    const QString db = QDir::toNativeSeparators(files.db);
    QString packPath = QDir::toNativeSeparators(files.packPath);
    OtherProgram outside(db);
    if (problem == u"text") {
        Fixtures::writeBytes(db, "just some text, long enough to be read as a page");
    } else if (problem == u"held") {
        QCOMPARE(outside.exec("begin exclusive"), QString());
    } else {
        const QString folder = files.dir.filePath(QString(240, u'x'));
        QVERIFY(QDir().mkpath(folder));
        packPath = QDir::toNativeSeparators(folder + "/pack.txt");
        Fixtures::writePack(packPath, oneMonthOfIvanov());
    }
    const CommandRun result = runner().run({"--json", "--db", db, "--pack", packPath, "--yes"});

    QCOMPARE(result.status, 1);
    const QString told = "Не удалось открыть файл\n" + reason;
    QVERIFY2(result.err.contains(told + "\nНе удалось открыть файл "
                                 + (option == u"--db" ? db : packPath) + "\n" + reason + "\n"),
             qPrintable(result.err));
    QCOMPARE(result.err.count("Причина: "), problem == u"held" ? 3 : 2); // and the backup's
    QCOMPARE(result.json()["message"].toString(), told);
}

// Blanks around the database path are no part of it, in the check before anything is done and
// in the opening alike.
void TestCommand::commandTakesTheDatabasePathTrimmed_data()
{
    QTest::addColumn<QString>("given");
    QTest::newRow("blank before") << " data.db";
    QTest::newRow("blank after") << "data.db ";
    QTest::newRow("tab and line feed") << "\tdata.db\n";
}

void TestCommand::commandTakesTheDatabasePathTrimmed()
{
    QFETCH(QString, given);

    const MergeFiles files(oneMonthOfIvanov());
    const QString db = QDir::toNativeSeparators(files.db);
    CommandRunner command = runner();
    command.workingFolder = files.dir.path();
    const CommandRun result = command.run({"--json", "--db", given, "--pack", "pack.txt", "--yes"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY2(result.err.startsWith("Выбран файл базы данных ВводДПУ " + db + "\n"),
             qPrintable(result.err));
    QCOMPARE(result.json()["database"].toString(), db);
    QCOMPARE(
        Fixtures::queryText(
            db, "select payment_sum from third_pu_payments where third_pu_id = 1 and month = 5"),
        QString("555"));
}

// A trial run does what the real one does and logs the same, then leaves the file as it was.
void TestCommand::commandDryRunChangesNothing()
{
    const MergeFiles files(Fixtures::demoPackLines());
    const QByteArray before = Fixtures::readBytes(files.db);
    const QStringList arguments = files.options() + QStringList{"--keep-months", "3"};

    const CommandRun trial = runner().run(arguments + QStringList{"--dry-run"});
    QCOMPARE(trial.status, 0);
    QVERIFY(!before.isEmpty());
    QVERIFY(Fixtures::readBytes(files.db) == before);
    QCOMPARE(QDir(files.dir.path()).entryList(QDir::Files), QStringList({"data.db", "pack.txt"}));

    const CommandRun real = runner().run(arguments);
    QCOMPARE(real.status, 0);
    QVERIFY(Fixtures::readBytes(files.db) != before);
    QVERIFY(real.out.contains("найдено по ФИО 0, создано 1\n"));
    // The same log but for the line that names the backup, which a trial run does not make.
    QString realLog = real.out;
    realLog.remove(QRegularExpression(QStringLiteral("^Создана резервная копия [^\n]*\n"),
                                      QRegularExpression::MultilineOption));
    QVERIFY(realLog != real.out);
    QCOMPARE(trial.out, realLog + "Пробный запуск: изменения не сохранены\n");
    // The error stream is no terminal here: no progress line.
    QVERIFY(!trial.err.contains(u'\r') && !trial.err.contains("Прочитано"));
}

#ifndef _WIN32
// A database in write-ahead-log mode whose log another program left behind with committed rows
// in it (it ended without closing): a trial run switches the file to rollback-journal mode as
// a real run does, which writes the log's rows into the file, and leaves every row as it was.
void TestCommand::commandDryRunOnAWalDatabaseKeepsTheRows()
{
    const MergeFiles files(Fixtures::demoPackLines());
    const QString& db = files.db;
    const QTemporaryDir& dir = files.dir;
    const pid_t child = fork();
    if (child == 0) {
        OtherProgram writer(db);
        writer.exec("pragma journal_mode = wal; pragma wal_autocheckpoint = 0;"
                    "update third_pu set order_number = 'из журнала' where id = 2;");
        _exit(0); // without closing the file, which would write the log into it
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(QFileInfo(db + "-wal").size() > 0);
    // The rows as a reader sees them, from a copy: a reader of the file itself would write the
    // log into it as it closes.
    QVERIFY(QDir(dir.path()).mkdir("copy"));
    QVERIFY(QFile::copy(db, dir.filePath("copy/data.db")));
    QVERIFY(QFile::copy(db + "-wal", dir.filePath("copy/data.db-wal")));
    const QStringList before = Fixtures::allRows(dir.filePath("copy/data.db"));
    QVERIFY(before.join(u'\n').contains("из журнала"));

    const CommandRun trial = runner().run(files.options()
                                          + QStringList{"--keep-months", "3", "--dry-run"});
    QCOMPARE(trial.status, 0);
    QVERIFY(!QFileInfo::exists(db + "-wal"));
    QCOMPARE(Fixtures::queryText(db, "pragma journal_mode"), QString("delete"));
    QCOMPARE(files.rows(), before);
}
#endif

// On a terminal the command keeps its progress line, and takes it off before other output.
void TestCommand::commandProgressOnATerminal()
{
    if (QStandardPaths::findExecutable("script").isEmpty())
        QSKIP("no script command to give the command a terminal");
    const MergeFiles files(Fixtures::demoPackLines());
    QProcess process;
    runner().setUp(process);
    process.start("script",
                  {"-qec",
                   QString("'%1' --db '%2' --pack '%3' --keep-months 3")
                       .arg(CommandRunner::programPath(), files.db, files.packPath),
                   "/dev/null"});
    process.closeWriteChannel();
    const CommandRun result = CommandRunner::finish(process);
    QVERIFY2(result.status == 0, qPrintable(result.out));
    static const QRegularExpression drawnAndTakenOff(
        R"(\r\x1b\[KПрочитано 100%, записей 4, \d+ в секунду, осталось 0:00\r\x1b\[K\r?\n)");
    QVERIFY2(result.out.contains(drawnAndTakenOff), qPrintable(result.out));
}

// The end of the input typed on a terminal (Ctrl-D) is nobody there to answer: the merge stops
// and is undone, whatever was answered before, and the next question is never taken as answered.
void TestCommand::commandInputEndsOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("typed"); // one entry at each question
    QTest::addColumn<QString>("message");

    const QString nameUnanswered
        = "Ввод закончился без ответа на вопрос о сотруднике, найденном по ФИО: ответьте «д» или "
          "«н» либо укажите --confirm-name yes или --confirm-name no";
    QTest::newRow("at the first name question")
        << QStringList{"--keep-months", "1"} << QStringList{"\x04"} << nameUnanswered;
    QTest::newRow("at the second name question, the first answered")
        << QStringList{"--keep-months", "1"} << QStringList{"д\r", "\x04"} << nameUnanswered;
    QTest::newRow("at the months warning")
        << QStringList{} << QStringList{"\x04"}
        << "Вы не указали месяцы, данные за которые нужно сохранить.\nВсе имеющиеся данные будут "
           "заменены на новые. Продолжить?";
}

void TestCommand::commandInputEndsOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    if (QStandardPaths::findExecutable("script").isEmpty())
        QSKIP("no script command to give the command a terminal");

    // Two records whose numbers are unknown but whose names are those of two persons of the
    // draft pack: each is found by name, with a question.
    const MergeFiles files(
        pack({person("9999999X999PB9", "Иванов", "Иван", "Иванович"), month(5, "555"),
              person("8888888Y888PB8", "Петрова", "Мария", ""), month(6, "666")}));
    const QStringList before = files.rows();

    QProcess process;
    runner().setUp(process);
    QStringList command = QStringList{CommandRunner::programPath(), "--json"} + files.options()
        + arguments;
    for (QString& word : command)
        word = "'" + word + "'";
    process.start("script", {"-qec", command.join(u' '), "/dev/null"});
    QString out;
    qsizetype asked = 0;
    while (process.state() != QProcess::NotRunning && process.waitForReadyRead(30000)) {
        out += QString::fromUtf8(process.readAll());
        // Each answer is typed once its question has been asked.
        while (asked < typed.size() && out.count("[д/н]:") > asked)
            process.write(typed[asked++].toUtf8());
    }
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
    out += QString::fromUtf8(process.readAll());
    out.remove(u'\r');

    QVERIFY2(process.exitCode() == 1, qPrintable(out));
    QCOMPARE(asked, typed.size());
    QCOMPARE(out.count("[д/н]:"), typed.size());
    const qsizetype json = out.indexOf("{\"");
    QVERIFY2(json >= 0, qPrintable(out));
    const QJsonObject result = QJsonDocument::fromJson(out.mid(json).toUtf8()).object();
    QCOMPARE(result["status"].toString(), "stopped");
    QCOMPARE(result["message"].toString(), message);
    QCOMPARE(files.rows(), before);
}

// The program ends with the command's exit status.
void TestCommand::programExitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrHas");

    const QStringList good = oneMonthOfIvanov();
    QTest::newRow("done") << QStringList{"--yes"} << good << 0 << "";
    QTest::newRow("stopped") << QStringList{} << good << 1 << "Вы не указали месяцы";
    QTest::newRow("failed") << QStringList{"--yes"} << pack({Ivanov, month(5, "1,2,3")}) << 2
                            << inIvanov(4) + "сумма \"1,2,3\" не является числом.";
    QTest::newRow("usage") << QStringList{"--force"} << good << 64
                           << "pu3merge-cli: неизвестный параметр «--force»\n"
                              "Справка: pu3merge-cli --help\n";
}

void TestCommand::programExitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    QFETCH(int, status);
    QFETCH(QString, stderrHas);

    const MergeFiles files(lines);
    const CommandRun result = runner().runProgram(files.options() + arguments);
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(result.err.contains(stderrHas), qPrintable(result.err));
    if (status != 64)
        QVERIFY2(result.out.startsWith("Выбран файл базы данных ВводДПУ "), qPrintable(result.out));
}

void TestCommand::programHelpAndVersion()
{
    const CommandRun help = runner().runProgram({"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.startsWith("Использование:"));
    QVERIFY(help.out.contains("Коды завершения:"));
    const CommandRun version = runner().runProgram({"--version"});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QString("pu3merge-cli " PU3MERGE_VERSION "\n"));
}

// --help gives the exit statuses of each way the command is run (a merge, and each option that
// does something else), each a status the command ends with (CommandResult::exitCode), and as
// many as that way has: those that the tests of each reach, here, in test_packcheck and in
// test_restore.
void TestCommand::helpListsTheExitStatusesOfEveryUse()
{
    const QString help = runner().runProgram({"--help"}).out;
    // The ways the usage lines name: the first of the options that choose one, or a merge.
    const QStringList ways{"--check", "--list-backups", "--restore"};
    QSet<QString> named;
    for (const QString& line : help.section(u'\n', 1).split(u'\n')) {
        if (!line.startsWith("  pu3merge-cli --") || line.contains("--help |"))
            continue;
        QString way = "merge";
        for (const QString& option : ways) {
            if (line.contains(option + u' ') || line.endsWith(option))
                way = option;
        }
        named.insert(way);
    }
    QCOMPARE(named, (QSet<QString>{"merge", "--check", "--list-backups", "--restore"}));

    // "Коды завершения: 0 - …; 1 - …" for a merge, then "С --check: 0 - …" for each other way.
    const qsizetype from = help.indexOf("Коды завершения:");
    QVERIFY(from >= 0);
    const QString statuses = help.mid(from).replace(u'\n', u' ');
    QMap<QString, QList<int>> listed;
    static const QRegularExpression part(QStringLiteral("(?:^Коды завершения|С (--[a-z-]+)):"));
    static const QRegularExpression status(QStringLiteral("(?:: |; )(\\d+) - "));
    QList<std::pair<QString, qsizetype>> starts;
    for (const QRegularExpressionMatch& m : part.globalMatch(statuses))
        starts.append(
            {m.captured(1).isEmpty() ? QString("merge") : m.captured(1), m.capturedStart()});
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1].second : statuses.size();
        for (const QRegularExpressionMatch& m :
             status.globalMatch(statuses.mid(starts[i].second, end - starts[i].second)))
            listed[starts[i].first].append(m.captured(1).toInt());
    }
    QCOMPARE(QSet<QString>(listed.keyBegin(), listed.keyEnd()), named);

    // The command's own statuses, and those each way ends with.
    QSet<int> own;
    for (const auto s : {CommandResult::Status::Done, CommandResult::Status::Stopped,
                         CommandResult::Status::Failed, CommandResult::Status::Usage}) {
        CommandResult result;
        result.status = s;
        own.insert(result.exitCode());
    }
    QCOMPARE(own, (QSet<int>{0, 1, 2, 64}));
    const QMap<QString, QList<int>> reached{
        {"merge", {0, 1, 2, 64}},       // commandExitStatuses
        {"--check", {0, 1, 2, 64}},     // test_packcheck: commandChecks
        {"--restore", {0, 1, 2, 64}},   // test_restore: the command's runs, a failed restore
        {"--list-backups", {0, 1, 64}}, // test_restore: listed, a missing database; usage here
    };
    for (auto way = listed.cbegin(); way != listed.cend(); ++way) {
        QVERIFY2(QSet<int>(way->cbegin(), way->cend()).subtract(own).isEmpty(),
                 qPrintable(way.key()));
        QVERIFY2(*way == reached.value(way.key()), qPrintable(way.key()));
    }
    const CommandRun usage = runner().run({"--db", "data.db", "--list-backups", "--pack", "x"});
    QCOMPARE(usage.status, 64);
}

// --report writes the file that the window saves, --json gives the month totals and the
// records by how they were found; a trial run the same, its first line aside.
void TestCommand::commandWritesTheReport()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    const QString packPath = dir.filePath("pack.txt");
    const QString report = dir.filePath("сверка.csv");
    Fixtures::createDatabase(db);
    Fixtures::writePack(packPath, Fixtures::demoPackLines());
    const CommandRunner command(dir.path());
    const QStringList arguments{"--db",  db,       "--pack",   packPath,
                                "--yes", "--json", "--report", report};

    const CommandRun trial = command.run(arguments + QStringList{"--dry-run"});
    QCOMPARE(trial.status, 0);
    const QByteArray trialCsv = Fixtures::readBytes(report);
    QVERIFY(readCsv(trialCsv).contains(
        QStringList{"Пробный запуск", "изменения не сохранены в базе данных"}));

    const CommandRun real = command.run(arguments);
    QCOMPARE(real.status, 0);
    const QJsonObject json = real.json();
    QCOMPARE(json["report"].toString(), QDir::toNativeSeparators(report));
    const QByteArray csv = Fixtures::readBytes(report);
    QCOMPARE(tables(csv), tables(trialCsv));
    QVERIFY(!readCsv(csv).contains(
        QStringList{"Пробный запуск", "изменения не сохранены в базе данных"}));

    // The JSON's totals are the file's.
    const QJsonObject reconciliation = json["reconciliation"].toObject();
    const QJsonArray months = reconciliation["months"].toArray();
    QCOMPARE(months.size(), 12);
    const QList<QStringList> totals = table(readCsv(csv), QStringLiteral("Итоги по месяцам"));
    for (const QStringList& row : totals.mid(1)) {
        if (row[0] == "Год")
            continue;
        const QJsonObject month = months[row[0].toInt() - 1].toObject();
        const int a = int(std::find_if(AmountTitles.begin(), AmountTitles.end(),
                                       [&](const char* t) { return row[1] == t; })
                          - AmountTitles.begin());
        const QString column = Schema::Payment::Amounts[size_t(a)];
        QCOMPARE(month["before"][column].toDouble(), number(row[2]));
        QCOMPARE(month["after"][column].toDouble(), number(row[3]));
        QCOMPARE(month["pack"][column].toDouble(), number(row[5]));
    }
    const QJsonObject persons = reconciliation["persons"].toObject();
    const QJsonObject counts = json["counts"].toObject();
    QCOMPARE(persons["created"].toInt(), counts["created"].toInt());
    QCOMPARE(persons["skipped"].toInt(), counts["skipped"].toInt());
    QCOMPARE(persons["by_number"].toInt() + persons["after_latin"].toInt(),
             counts["found_by_number"].toInt());
    // The demo's Sidorov is in the file, in a record not marked outgoing.
    QCOMPARE(reconciliation["not_in_pack"].toInt(), 0);
    QCOMPARE(reconciliation["not_outgoing"].toInt(), 1);

    // A workbook, by the file's name.
    const QString workbook = dir.filePath("сверка.xlsx");
    QCOMPARE(
        command.run({"--db", db, "--pack", packPath, "--yes", "--dry-run", "--report", workbook})
            .status,
        0);
    const WorkbookReader book(workbook);
    QCOMPARE(book.sheetNames().size(), 4);
    QCOMPARE(book.sheet("Итоги").row(2, 2),
             (QStringList{"Файл базы данных", QDir::toNativeSeparators(db)}));

    // A merge that a check stops writes no file, and says so.
    QVERIFY(QFile::remove(report));
    const CommandRun stopped = command.run(
        {"--db", db, "--pack", packPath, "--report", report, "--json"}); // no --yes: stopped
    QCOMPARE(stopped.status, 1);
    QVERIFY(stopped.json()["reconciliation"].isNull());
    QVERIFY(!QFile::exists(report));
    QVERIFY2(stopped.err.contains("Сверка не записана: объединение не выполнено"),
             qPrintable(stopped.err));
}

// A report never takes the name of a file the user could not get back (support/GuardedFiles.h):
// the command stops before anything is written.
void TestCommand::commandWritesNoReportOverItsFiles_data()
{
    addReportsOverGuardedFiles();
}

void TestCommand::commandWritesNoReportOverItsFiles()
{
    QFETCH(QString, report);
    QFETCH(QString, what);
#ifdef _WIN32
    if (report == "link.db")
        QSKIP("no symbolic links for a user without the right to make them");
#endif
    GuardedFiles merge;
    CommandRunner command(merge.dir.path());
    command.workingFolder = merge.dir.path();
    const CommandRun run = command.run(
        {"--db", merge.db, "--pack", merge.pack, "--yes", "--json", "--report", report});
    QCOMPARE(run.status, 64);
    QCOMPARE(run.json()["message"].toString(), "файл сверки (--report) не может быть " + what);
    QCOMPARE(merge.everyFile(), merge.files);
    QCOMPARE(Fixtures::allRows(merge.db), merge.rows);
}

QTEST_GUILESS_MAIN(TestCommand)
#include "test_command.moc"
