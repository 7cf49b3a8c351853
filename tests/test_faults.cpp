// Faults from outside the program: a disk that fills during a merge, during the backup copy or
// at exit, the database file deleted or replaced under the open window, and the command's
// output closed early. Each goes through the command (a child process where a limit or a pipe
// needs a process of its own) or the real window, offscreen. A full disk is a file-size limit
// (RLIMIT_FSIZE, SIGXFSZ ignored): writes past it fail as on a full disk, and it binds root too,
// whom a read-only folder would not stop. Windows has no such limit and differs where files are
// held open or marked read-only: there the database file cannot be taken away under the window, and
// a read-only database or log file and a log file that another program holds are tried instead.

#include "core/Clock.h"
#include "db/Connection.h"
#include "report/Reconciliation.h"
#include "gui/MainWindow.h"
#include "gui/ReconciliationWindow.h"
#include "demo/Fixtures.h"
#include "support/CommandRunner.h"
#include "support/OtherProgram.h"
#include "support/ScriptedDialogs.h"
#include "support/SessionFiles.h"
#include "support/WhenModal.h"
#include "support/WindowControls.h"
#include "support/WindowTest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Marks a file read-only; false when the system lets its owner write it all the same (Wine run
// as root does), so that a read-only file would prove nothing.
bool markReadOnly(const QString& path)
{
    if (!QFile::setPermissions(path,
                               QFileDevice::ReadOwner | QFileDevice::ReadUser
                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return false;
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(handle);
    return false;
}
#else
// A file-size limit on this process for as long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handlerBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_before;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handlerBefore);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handlerBefore)(int) = SIG_DFL;
};
#endif

#ifndef _WIN32
// Lets a reader that waits at a pipe for a writer go on after a while, so that a wait there fails
// the test instead of holding it for ever: a writer opens the pipe, and closes it at once.
class PipeWatch
{
public:
    explicit PipeWatch(const QString& path)
        : m_thread([this, name = QFile::encodeName(path)] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_finished.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; }))
                return;
            m_waited = true;
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    { }
    ~PipeWatch() { stop(); }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // Whether the reader had to be let go.
    bool stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_waited;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    bool m_waited = false;
    std::thread m_thread;
};
#endif

const QString Undone = QStringLiteral(
    "Изменения этого объединения отменены, база данных не изменилась");

#ifndef _WIN32
// A pack of new persons, each created with twelve month rows, their months and a period: the
// database grows by every record, and every record adds lines to the work log.
QStringList packOfNewPersons(int persons)
{
    QStringList lines{QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="),
                      QStringLiteral("ПЛАТЛ=190000001=ООО=")};
    for (int p = 0; p < persons; ++p) {
        lines << QStringLiteral("<ПУ-3=И=%1=9%2PB9=Новиков%1=Олег=Игоревич=01=")
                     .arg(p)
                     .arg(p, 10, 10, QChar(u'0'));
        for (int m = 1; m <= 12; ++m)
            lines << QStringLiteral("НЧСЛ=%1=1200,00=0=12,00=336,00=72,00=12,00=408,00=====1=")
                         .arg(m);
        lines << QStringLiteral("СТАЖ=01.01.2019=31.12.2019==ОБЩ=");
    }
    return lines;
}
#endif

} // namespace

class TestFaults : public WindowTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

#ifndef _WIN32
    void commandBrokenOff_data();
    void commandBrokenOff();
    void logOutputFailsAroundTheCommit_data();
    void logOutputFailsAroundTheCommit();
    void workbookOnAFullDisk();
#endif
    void valuesThatLookLikeSqlAreStoredAsText();
    void databaseFileCopiedOverUnderTheWindow();
    void databaseFileCopiedOverDuringAMerge_data();
    void databaseFileCopiedOverDuringAMerge();
    void databaseHeldByTheWindowIsNamedToTheCommand();

#ifdef _WIN32
    void databaseFileHeldByTheWindow();
    void readOnlyDatabase();
#else
    void backupCopyOnAFullDisk();
    void databaseFileGoneUnderTheWindow_data();
    void databaseFileGoneUnderTheWindow();
#endif
    void logFileCannotBeWrittenAtExit_data();
    void logFileCannotBeWrittenAtExit();
    void logFileThatIsNoFileIsLeftAlone_data();
    void logFileThatIsNoFileIsLeftAlone();

private:
    void choosePack(const QStringList& lines);
    // The text of the failure box that the action shows; empty when it shows none.
    QString failureBoxOf(const std::function<void()>& action);
};

void TestFaults::init()
{
    setUpWindow();
}

void TestFaults::cleanup()
{
    tearDownWindow();
}

void TestFaults::choosePack(const QStringList& lines)
{
    const QString pack = QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("pack.txt")));
    Fixtures::writePack(pack, lines);
    m_dialogs->expectPackFile(pack);
    QTest::mouseClick(WindowControls(*m_form).choosePackButton, Qt::LeftButton);
    QCOMPARE(m_form->session().packPath(), pack);
}

QString TestFaults::failureBoxOf(const std::function<void()>& action)
{
    // When no box comes, the watch for one goes on after the action: it must then touch
    // nothing, neither this frame nor a box that a later test opens.
    struct Watch {
        bool active = true;
        QString text;
    };
    const auto watch = std::make_shared<Watch>();
    whenModal([watch](QWidget* modal) {
        if (!watch->active)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            watch->text = box->text();
        modal->close();
    });
    action();
    watch->active = false;
    return watch->text;
}

#ifndef _WIN32
// The command broken off half-way through a merge: every write of the merge is undone, the
// file passes the engine's integrity check, no journal is left, and the status is 2.
void TestFaults::commandBrokenOff_data()
{
    QTest::addColumn<qint64>("fileSizeLimit"); // 0: none; -1: the database's own size
    QTest::addColumn<bool>("outputClosed");    // stdout read by head -n 3
    QTest::addColumn<QString>("stderrHas");

    // The journal's first page does not fit: the first write of the walk fails (the backup
    // copy failed before it, and the merge went on).
    QTest::newRow("disk full at the first write")
        << qint64(2048) << false << QStringLiteral("disk");
    // The journal fits, the growing database does not.
    QTest::newRow("disk full when the database grows")
        << qint64(-1) << false << QStringLiteral("disk");
    QTest::newRow("output closed after three lines")
        << qint64(0) << true
        << QStringLiteral("Не удалось вывести журнал работы: программа, принимавшая вывод, закрыла "
                          "канал.");
}

void TestFaults::commandBrokenOff()
{
    QFETCH(qint64, fileSizeLimit);
    QFETCH(bool, outputClosed);
    QFETCH(QString, stderrHas);

    const QString pack = m_dir->filePath(QStringLiteral("pack.txt"));
    // Enough records for a log far longer than a pipe holds.
    Fixtures::writePack(pack, packOfNewPersons(1500));
    const QStringList before = Fixtures::allRows(db());
    const rlim_t limit = rlim_t(fileSizeLimit < 0 ? QFileInfo(db()).size() : fileSizeLimit);

    QProcess process;
    CommandRunner(m_dir->path()).setUp(process);
    if (limit > 0) {
        process.setChildProcessModifier([limit] {
            const rlimit lowered{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lowered);
            std::signal(SIGXFSZ, SIG_IGN);
        });
    }
    const QStringList arguments{
        CommandRunner::programPath(), QStringLiteral("--db"), db(), QStringLiteral("--pack"), pack,
        QStringLiteral("--yes")};
    if (outputClosed) {
        process.start(
            QStringLiteral("bash"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("\"$0\" \"$@\" | head -n 3; exit \"${PIPESTATUS[0]}\"")}
                + arguments);
    } else {
        process.start(arguments.first(), arguments.mid(1));
    }
    process.closeWriteChannel();
    const CommandRun result = CommandRunner::finish(process, -1);
    const QString& out = result.out;
    const QString& err = result.err;

    QVERIFY2(result.status == 2, qPrintable(err));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    if (outputClosed)
        QCOMPARE(out.count(u'\n'), 3);
    else
        QVERIFY2(out.contains(Undone), qPrintable(out.right(500)));
    QVERIFY(!QFileInfo::exists(db() + QStringLiteral("-journal")));
    QCOMPARE(Fixtures::queryText(db(), QStringLiteral("pragma integrity_check")), QString("ok"));
    QCOMPARE(Fixtures::allRows(db()), before);
}

// The log's output fails right at the commit: its file reaches a file-size limit at the last
// line of the walk, or at the first line after the commit. Every line up to the commit must
// have been written before the merge is kept, so a failure there still undoes it (status 2);
// after the commit nothing can be undone: the merge holds, the status is the run's own, and
// the problem is a warning on stderr and in the JSON result. The output file is opened for
// appending and filled up to just below the limit, so that the limit falls on the wanted byte
// of the log while the database, its journal and its backup stay far below it.
void TestFaults::logOutputFailsAroundTheCommit_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("onResult"); // the limit on the JSON result, from its start
    QTest::addColumn<int>("cut");       // the limit, in bytes from the end of the walk's lines
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("problem"); // on stderr; with --json also in "warnings"
    QTest::addColumn<bool>("kept");       // the database holds the merge

    // The file-size limit is EFBIG, worded in Russian as any other of the system's reasons.
    const QString tooLarge = QStringLiteral(
        "не удалось вывести журнал работы: файл больше допустимого размера.");
    const QString kept = QStringLiteral("Объединение выполнено и сохранено в базе данных, но ");
    QTest::newRow("last line of the walk")
        << QStringList() << false << -1 << 2 << QStringLiteral("Н") + tooLarge.mid(1) << false;
    QTest::newRow("summary after the commit")
        << QStringList() << false << 0 << 0 << kept + tooLarge << true;
    QTest::newRow("summary after the commit, log on stderr")
        << QStringList{QStringLiteral("--json")} << false << 0 << 0 << kept + tooLarge << true;
    QTest::newRow("summary after a trial run's end")
        << QStringList{QStringLiteral("--dry-run")} << false << 0 << 0
        << QStringLiteral("Пробный запуск выполнен до конца, но ") + tooLarge << false;
    QTest::newRow("JSON result after the commit")
        << QStringList{QStringLiteral("--json")} << true << 0 << 0
        << kept + QStringLiteral("не удалось вывести итог работы: файл больше допустимого размера.")
        << true;
}

void TestFaults::logOutputFailsAroundTheCommit()
{
    QFETCH(QStringList, options);
    QFETCH(bool, onResult);
    QFETCH(int, cut);
    QFETCH(int, status);
    QFETCH(QString, problem);
    QFETCH(bool, kept);

    const bool json = options.contains(QStringLiteral("--json"));
    const QString pack = m_dir->filePath(QStringLiteral("pack.txt"));
    const QString logFile = m_dir->filePath(QStringLiteral("output.txt"));
    Fixtures::writePack(pack, packOfNewPersons(3));
    const QStringList before = Fixtures::allRows(db());
    const QByteArray fresh = Fixtures::readBytes(db());
    constexpr qint64 Filled = 1 << 20;
    const auto run = [&](rlim_t limit) {
        QProcess process;
        CommandRunner(m_dir->path()).setUp(process);
        if (json && !onResult)
            process.setStandardErrorFile(logFile, QIODevice::Append);
        else
            process.setStandardOutputFile(logFile, QIODevice::Append);
        process.setChildProcessModifier([limit] {
            const rlimit lowered{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lowered);
            std::signal(SIGXFSZ, SIG_IGN);
        });
        process.start(CommandRunner::programPath(),
                      QStringList{QStringLiteral("--db"), db(), QStringLiteral("--pack"), pack,
                                  QStringLiteral("--keep-months"), QStringLiteral("1")}
                          + options);
        process.closeWriteChannel();
        return CommandRunner::finish(process, -1);
    };

    // A first run without a limit gives the log, and the rows of the merge.
    const CommandRun first = run(RLIM_INFINITY);
    QVERIFY2(first.status == 0, qPrintable(first.err));
    const QByteArray log = Fixtures::readBytes(logFile);
    const qsizetype walkEnd = onResult ? 0 : log.indexOf("\n\n" + QByteArray("Итого:")) + 1;
    QVERIFY2(walkEnd > 0 || onResult, log.right(500).constData());
    const QStringList merged = Fixtures::allRows(db());
    QVERIFY(merged != before || options.contains(QStringLiteral("--dry-run")));

    // The same run again on the same file, cut at the wanted byte.
    Fixtures::writeBytes(db(), fresh);
    for (const QString& name : QDir(m_dir->path()).entryList({QStringLiteral("*.bak")}))
        QVERIFY(QFile::remove(m_dir->filePath(name)));
    QVERIFY(QFileInfo(db()).size() < Filled / 4);
    Fixtures::writeBytes(logFile, QByteArray(Filled, '.'));
    const CommandRun second = run(rlim_t(Filled + walkEnd + cut));
    const QString& out = second.out;
    const QString& err = second.err;
    QVERIFY2(second.status == status, qPrintable(out + err));
    QCOMPARE(Fixtures::readBytes(logFile).size(), Filled + walkEnd + cut);
    QCOMPARE(Fixtures::allRows(db()), kept ? merged : before);
    QCOMPARE(Fixtures::queryText(db(), QStringLiteral("pragma integrity_check")), QString("ok"));
    if (onResult) {
        QVERIFY2(err.endsWith(problem + u'\n'), qPrintable(err.right(500)));
    } else if (json) {
        const QJsonObject result = QJsonDocument::fromJson(out.toUtf8()).object();
        QCOMPARE(result.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
        QCOMPARE(result.value(QStringLiteral("warnings")).toArray(), QJsonArray{problem});
    } else {
        QCOMPARE(err, problem + u'\n');
    }
}

// The disk fills while the rows of a workbook are written into the library's files of its
// sheets, which the library never looks at again: it would close the workbook with a sheet cut
// short and say nothing. The command's --check ends as a failed save (status 2), «Сверка»'s
// «Сохранить…» tells it in its box, and no file is left at the name in either.
void TestFaults::workbookOnAFullDisk()
{
    // Rows of some megabytes, in a workbook of much less than the limit once packed.
    constexpr rlim_t Limit = 1 << 20;
    QStringList lines{QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="),
                      QStringLiteral("ПЛАТЛ=190000001=ООО=")};
    for (int r = 0; r < 20000; ++r)
        lines << QStringLiteral("<ПУ-3=К=%1=%2A001PB1=Фамилия%1=Имя=Отчество=01=")
                     .arg(r)
                     .arg(r, 7, 10, QChar(u'0'));
    const QString pack = QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("pack.txt")));
    Fixtures::writePack(pack, lines);
    const QString report = QDir::toNativeSeparators(
        m_dir->filePath(QStringLiteral("проверка.xlsx")));
    QProcess process;
    CommandRunner(m_dir->path()).setUp(process);
    process.setChildProcessModifier([] {
        const rlimit lowered{Limit, Limit};
        setrlimit(RLIMIT_FSIZE, &lowered);
        std::signal(SIGXFSZ, SIG_IGN);
    });
    process.start(CommandRunner::programPath(),
                  QStringList{QStringLiteral("--check"), QStringLiteral("--pack"), pack,
                              QStringLiteral("--report"), report, QStringLiteral("--json")});
    process.closeWriteChannel();
    const CommandRun checked = CommandRunner::finish(process, -1);
    const QString notSaved = QStringLiteral("Не удалось сохранить файл %1: строки листа «%2» не "
                                            "записаны во временный файл: File too large");
    QVERIFY2(checked.status == 2, qPrintable(checked.err));
    QCOMPARE(checked.json().value(QStringLiteral("message")).toString(),
             notSaved.arg(report, QStringLiteral("Проверка")) + u'.');
    QVERIFY(checked.json().value(QStringLiteral("report")).isNull());
    QVERIFY(!QFileInfo::exists(report));

    Reconciliation r;
    r.packPath = pack;
    for (int p = 0; p < 20000; ++p)
        r.persons << Reconciliation::Person{QStringLiteral("%1A001PB1").arg(p, 7, 10, QChar(u'0')),
                                            QStringLiteral("Фамилия%1 Имя Отчество").arg(p),
                                            QStringLiteral("01"),
                                            HowFound::ByNumber,
                                            {1, 2, 3},
                                            {},
                                            1,
                                            {}};
    ReconciliationWindow window(r, *m_dialogs);
    const QString workbook = QDir::toNativeSeparators(
        m_dir->filePath(QStringLiteral("сверка.xlsx")));
    m_dialogs->expectWarningBox();
    {
        const FileSizeLimit full(Limit);
        QVERIFY(!window.saveTo(workbook));
    }
    const QString told = m_dialogs->shown.last();
    QVERIFY2(told.startsWith(QStringLiteral("WarningBox: Сверка: ")
                             + notSaved.arg(workbook, QStringLiteral("Сотрудники"))
                             + QStringLiteral(".\nПроверьте, что папка доступна для записи")),
             qPrintable(told));
    QVERIFY(!QFileInfo::exists(workbook));
}

#endif

// Values of the pack that look like SQL reach the database only as bound values: stored as
// they stand, and nothing else changes.
void TestFaults::valuesThatLookLikeSqlAreStoredAsText()
{
    const QString name = QStringLiteral("Иванов'); delete from third_pu; --");
    const QString number = QStringLiteral("1' or 1 --"); // no "=": it divides the fields
    const QString activity = QStringLiteral("\"x\"; drop table third_pu_experience");
    const QString pack = m_dir->filePath(QStringLiteral("pack.txt"));
    Fixtures::writePack(pack,
                        {QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="),
                         QStringLiteral("ПЛАТЛ=190000001=ООО="),
                         QStringLiteral("<ПУ-3=И=1=%1=%2=Олег=Игоревич=01=").arg(number, name),
                         QStringLiteral("НЧСЛ=1=1200,00=0=12,00=336,00=72,00=12,00=408,00=====1="),
                         QStringLiteral("СТАЖ=01.01.2019=31.12.2019==%1=").arg(activity)});
    const QStringList before = Fixtures::allRows(db());

    const CommandRun result = CommandRunner(m_dir->path())
                                  .run({QStringLiteral("--db"), db(), QStringLiteral("--pack"),
                                        pack, QStringLiteral("--yes")});
    QVERIFY2(result.status == 0, qPrintable(result.err));

    QCOMPARE(
        Fixtures::queryRows(db(),
                            QStringLiteral("select p.insurance_number, p.last_name, e.activity_code"
                                           " from third_pu p join third_pu_experience e"
                                           " on e.third_pu_id = p.id where p.id > 6")),
        QStringList{number + u'|' + name + u'|' + activity});
    // Everything else is as it was: the new person's rows come after all the old ones.
    const QStringList after = Fixtures::allRows(db());
    for (const QString& row : before)
        QVERIFY2(after.contains(row), qPrintable(row));
    QCOMPARE(
        Fixtures::queryText(
            db(), QStringLiteral("select count(*) from third_pu_payments where third_pu_id > 6")),
        QString("12"));
}

// Another program copies a backup over the database file that the window holds, in place (cp,
// or Windows' copy, keeps the file and its name): the next merge notices it before it writes,
// opens the file anew with a backup of its new content, and stops so that the user looks at the
// lists again; the merge after that writes into what the file now holds.
void TestFaults::databaseFileCopiedOverUnderTheWindow()
{
    const WindowControls ui(*m_form);
    MergeSession& session = m_form->session();
    openDatabase();
    choosePack(Fixtures::demoPackLines());
    ui.keepMonthsSlider->setValue(3);
    const QStringList before = Fixtures::allRows(db());
    // Through the window's own connection while it holds the file for itself after a write.
    const auto one = [&session](const char* sql) {
        return SessionFiles::connection(session).scalar(QString::fromUtf8(sql)).toString();
    };
    const char* const created = "select count(*) from third_pu where last_name = 'Новиков'";
    m_dialogs->expectInformation(); // the summary
    QTest::mouseClick(ui.mergeButton, Qt::LeftButton);
    QCOMPARE(one(created), QStringLiteral("1"));

    const QByteArray backup = Fixtures::readBytes(session.backupPath());
    QFile file(db());
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    QCOMPARE(file.write(backup), backup.size());
    file.close();

    const qsizetype logged = session.workLog().lines().size();
    m_dialogs->expectNotice();
    QCOMPARE(failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); }), QString());
    const QStringList log = session.workLog().lines().mid(logged);
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[0],
             QStringLiteral("Файл базы данных %1 изменен другой программой после того, как был "
                            "открыт: файл открыт заново")
                 .arg(db()));
    QCOMPARE(log[1], QStringLiteral("Выбран файл базы данных ВводДПУ ") + db());
    QCOMPARE(log[2], QStringLiteral("Создана резервная копия ") + session.backupPath());
    QCOMPARE(
        log[3],
        QStringLiteral("Файл базы данных изменен другой программой, поэтому он открыт заново и "
                       "списки перечитаны. Проверьте организацию и пачку и объедините данные "
                       "снова"));
    QCOMPARE(Fixtures::allRows(db()), before);
    QCOMPARE(Fixtures::allRows(session.backupPath()), before);
    QCOMPARE(session.database().persons.rowCount(), 3);

    m_dialogs->expectInformation(); // the summary
    QCOMPARE(failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); }), QString());
    QVERIFY(session.workLog().lines().contains(QStringLiteral("Новый сотрудник добавлен")));
    QCOMPARE(one(created), QStringLiteral("1"));
    QCOMPARE(one("select count(*) from pragma_foreign_key_check"), QStringLiteral("0"));
    QCOMPARE(one("pragma integrity_check"), QStringLiteral("ok"));
    QCOMPARE(one("select seq from sqlite_sequence where name = 'third_pu'"),
             one("select max(id) from third_pu"));
}

// The window keeps the database it merged into to itself until it ends: the command run beside
// it names the window as the possible holder, not ВводДПУ alone.
void TestFaults::databaseHeldByTheWindowIsNamedToTheCommand()
{
    const WindowControls ui(*m_form);
    openDatabase();
    choosePack(Fixtures::demoPackLines());
    ui.keepMonthsSlider->setValue(3);
    m_dialogs->expectInformation(); // the summary
    QCOMPARE(failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); }), QString());

    const CommandRun run = CommandRunner(m_dir->path())
                               .run(
                                   {"--db", db(), "--pack", m_form->session().packPath(), "--yes"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("файл занят другой программой: ВводДПУ или окном «Объединение пачек "
                              "ПУ-3»"),
             qPrintable(run.err));
}

// Another file copied over the database in place (the same name and identity, as Explorer's copy
// over it) while the merge runs, after its last write: the merge writes nothing into it, fails
// and names the backup, and the file stays exactly what was copied over it, a sound database.
// The next merge opens it anew.
void TestFaults::databaseFileCopiedOverDuringAMerge_data()
{
    QTest::addColumn<bool>("trial");
    QTest::addColumn<bool>("midWalk"); // copied at the walk's first report, else at its end
    QTest::addColumn<QString>("during");

    QTest::newRow("merge, at the walk's end")
        << false << false << QStringLiteral("во время объединения");
    QTest::newRow("trial run, at the walk's end")
        << true << false << QStringLiteral("во время пробного запуска");
    // The walk then reads pages of the file copied in, which do not fit those it read before:
    // to the engine the file looks damaged, though it is sound.
    QTest::newRow("merge, in the middle of the walk")
        << false << true << QStringLiteral("во время объединения");
    QTest::newRow("trial run, in the middle of the walk")
        << true << true << QStringLiteral("во время пробного запуска");
}

void TestFaults::databaseFileCopiedOverDuringAMerge()
{
    QFETCH(bool, trial);
    QFETCH(bool, midWalk);
    QFETCH(QString, during);
    const WindowControls ui(*m_form);
    MergeSession& session = m_form->session();
    const QString other = QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("other.db")));
    Fixtures::createDatabase(other);
    Fixtures::runSql(other, "update third_pu set last_name = 'Другой'");
    const QByteArray otherBytes = Fixtures::readBytes(other);
    const QStringList otherRows = Fixtures::allRows(other);
    QStringList packLines = Fixtures::demoPackLines();
    if (midWalk) {
        // More pages than the engine keeps in memory (small pages): the walk reads again pages
        // that it let go of.
        constexpr int Persons = 6000;
        Fixtures::createLargeDatabase(db(), Persons);
        Fixtures::runSql(db(), "pragma page_size = 512; vacuum");
        const QString pack = m_dir->filePath(QStringLiteral("large.txt"));
        Fixtures::writeLargePack(pack, Persons);
        packLines = Fixtures::fromCp1251(Fixtures::readBytes(pack)).split(QStringLiteral("\r\n"));
    }
    openDatabase();
    choosePack(packLines);
    ui.keepMonthsSlider->setValue(3);
    ui.trialRunCheck->setChecked(trial);

    // At the walk's end, every row written, before the commit; or as soon as it has begun.
    bool copied = false;
    const QMetaObject::Connection copier = connect(
        &session, &MergeSession::mergeProgress, this, [&](qint64 done, qint64 total) {
            if (copied || (midWalk ? done == 0 : done < total))
                return;
            QFile file(db());
            QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QCOMPARE(file.write(otherBytes), otherBytes.size());
            copied = true;
        });
    const QString box = failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); });
    disconnect(copier);
    QVERIFY(copied);
    QVERIFY2(box.contains(QStringLiteral("Файл базы данных %1 изменен другой программой ").arg(db())
                          + during),
             qPrintable(box));
    QVERIFY2(box.contains(session.backupPath()) && !session.backupPath().isEmpty(),
             qPrintable(box));
    QVERIFY2(!box.contains(QStringLiteral("поврежден")), qPrintable(box));
    QCOMPARE(session.workLog().lines().last(),
             QStringLiteral("Изменения этого объединения в файл базы данных не записаны: файл "
                            "изменен другой программой"));
    QVERIFY(!session.workLog().lines().contains(Undone));

    // The next merge finds the change before anything else and opens the file anew.
    ui.trialRunCheck->setChecked(false);
    m_dialogs->expectNotice();
    QCOMPARE(failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); }), QString());
    QCOMPARE(Fixtures::readBytes(db()), otherBytes);
    QCOMPARE(Fixtures::allRows(db()), otherRows);
    QCOMPARE(Fixtures::queryRows(db(), "pragma integrity_check"), QStringList{"ok"});
}

#ifdef _WIN32
// Windows keeps the file that the window holds from being deleted, or replaced by another file
// moved into its place: both are refused, and the merge goes on.
void TestFaults::databaseFileHeldByTheWindow()
{
    const WindowControls ui(*m_form);
    openDatabase();
    choosePack(Fixtures::demoPackLines());
    ui.keepMonthsSlider->setValue(3);

    const QString other = QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("other.db")));
    Fixtures::createDatabase(other);
    QVERIFY(!QFile::remove(db()));
    QVERIFY(!MoveFileExW(reinterpret_cast<LPCWSTR>(other.utf16()),
                         reinterpret_cast<LPCWSTR>(db().utf16()), MOVEFILE_REPLACE_EXISTING));

    m_dialogs->expectInformation(); // the summary at the end
    QCOMPARE(failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); }), QString());
    QVERIFY(
        m_form->session().workLog().lines().contains(QStringLiteral("Новый сотрудник добавлен")));
    QVERIFY(QFileInfo::exists(other));
}

// A database file marked read-only is chosen and backed up as any other; the merge fails at its
// first write, told in Russian with the engine's words after it, and is undone.
void TestFaults::readOnlyDatabase()
{
    const QStringList before = Fixtures::allRows(db());
    if (!markReadOnly(db()))
        QSKIP("this system lets the owner write a read-only file (Wine as root)");
    const WindowControls ui(*m_form);
    openDatabase();
    choosePack(Fixtures::demoPackLines());
    ui.keepMonthsSlider->setValue(3);

    const QString box = failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); });
    QCOMPARE(box,
             QStringLiteral("В файл базы данных нельзя записывать: он помечен «Только "
                            "чтение», или нет разрешения на запись в него или в его папку. "
                            "Разрешите запись и повторите действие\nСообщение SQLite: "
                            "attempt to write a readonly database."));
    QCOMPARE(m_form->session().workLog().lines().last(), Undone);
    QCOMPARE(Fixtures::allRows(db()), before);
    const QStringList backups = QDir(m_dir->path()).entryList({QStringLiteral("*.bak")});
    QCOMPARE(backups.size(), 1);
    QCOMPARE(Fixtures::allRows(m_dir->filePath(backups.first())), before);
}
#else
// A backup copy that the full disk cuts short is reported, leaves an older backup of the same
// name whole, and the merge can go on.
void TestFaults::backupCopyOnAFullDisk()
{
    Clock::setNow([] { return QDateTime(QDate(2019, 5, 28), QTime(14, 30)); });
    const QString older = QDir::toNativeSeparators(
        m_dir->filePath(QStringLiteral("dat1905281430.bak")));
    const QString backup = QDir::toNativeSeparators(
        m_dir->filePath(QStringLiteral("dat1905281430-2.bak")));
    Fixtures::writeBytes(older, "older backup");
    {
        const FileSizeLimit full(4096); // less than the database
        QVERIFY(QFileInfo(db()).size() > 4096);
        m_dialogs->expectDatabaseFile(db());
        m_dialogs->expectInformation(); // the user is told before anything is written
        QTest::mouseClick(WindowControls(*m_form).chooseDatabaseButton, Qt::LeftButton);
    }
    QCOMPARE(m_dialogs->shown.last(),
             QStringLiteral("Information: Не удалось создать резервную копию ") + backup);
    const QStringList log = m_form->session().workLog().lines();
    // The system's reason, in the user's words: a file-size limit stands for the full disk.
    QCOMPARE(log,
             QStringList({QStringLiteral("Выбран файл базы данных ВводДПУ ") + db(),
                          QStringLiteral("Не удалось создать резервную копию ") + backup,
                          QStringLiteral("Причина: не удалось создать файл %1: файл больше "
                                         "допустимого размера")
                              .arg(backup)}));
    QCOMPARE(Fixtures::readBytes(older), QByteArray("older backup"));
    QVERIFY(!QFileInfo::exists(backup));
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.part*")}), QStringList());

    choosePack(Fixtures::demoPackLines());
    WindowControls(*m_form).keepMonthsSlider->setValue(3);
    m_dialogs->expectInformation(); // the summary at the end
    QCOMPARE(failureBoxOf(
                 [&] { QTest::mouseClick(WindowControls(*m_form).mergeButton, Qt::LeftButton); }),
             QString());
    QVERIFY(
        m_form->session().workLog().lines().contains(QStringLiteral("Новый сотрудник добавлен")));
    // Through the window's own connection, which holds the file for itself.
    QCOMPARE(
        SessionFiles::connection(m_form->session())
            .scalar(QStringLiteral("select count(*) from third_pu where last_name = 'Новиков'"))
            .toInt(),
        1);
}

// The file that the window holds open is deleted, or another file is moved into its place,
// before the merge or while it runs: the merge stops with a failure that names the file and
// writes nothing anywhere; a file moved in is left as it was.
void TestFaults::databaseFileGoneUnderTheWindow_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("duringMerge");

    QTest::newRow("deleted before the merge") << false << false;
    QTest::newRow("replaced before the merge") << true << false;
    QTest::newRow("deleted while the merge runs") << false << true;
    QTest::newRow("replaced while the merge runs") << true << true;
}

void TestFaults::databaseFileGoneUnderTheWindow()
{
    QFETCH(bool, replaced);
    QFETCH(bool, duringMerge);

    MainWindow& f = *m_form;

    const WindowControls ui(f);
    openDatabase();
    choosePack(Fixtures::demoPackLines());
    ui.keepMonthsSlider->setValue(3);

    const QString other = m_dir->filePath(QStringLiteral("other.db"));
    Fixtures::createDatabase(other);
    Fixtures::runSql(other, QStringLiteral("update organization set name = 'другая база'"));
    const QStringList otherRows = Fixtures::allRows(other);
    const auto takeAway = [&] {
        if (replaced)
            QVERIFY(std::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(db()).constData())
                    == 0);
        else
            QVERIFY(QFile::remove(db()));
    };
    if (duringMerge) {
        // The walk's last progress report comes after its last line, before the commit.
        connect(&f.session(), &MergeSession::mergeProgress, this, [&](qint64 done, qint64 total) {
            if (done == total)
                takeAway();
        });
    } else {
        takeAway();
    }

    const QString box = failureBoxOf([&] { QTest::mouseClick(ui.mergeButton, Qt::LeftButton); });
    QCOMPARE(box,
             QStringLiteral("Файл базы данных %1 удален или заменен другим файлом.").arg(db()));
    const QStringList log = f.session().workLog().lines();
    if (duringMerge)
        QCOMPARE(log.last(), Undone);
    else
        QVERIFY(log.last().startsWith(u"Начало загрузки данных"));
    QCOMPARE(QFileInfo::exists(db()), replaced);
    if (replaced)
        QCOMPARE(Fixtures::allRows(db()), otherRows);
    // The window goes on: the person list still shows the draft pack it showed.
    QCOMPARE(f.session().database().persons.rowCount(), 3);
}

#endif

// The log file cannot be written when the exit button is pressed: the failure box, and the
// window closes all the same; the old log stays whole. Its folder is a regular file (as root, a
// read-only folder would not stop the write), or the disk is full; on Windows the log is marked
// read-only, or another program holds it open (as a spreadsheet or word processor does), so
// that the new log cannot take its place.
enum class LogFault { FolderIsAFile, DiskFull, ReadOnly, HeldByAnotherProgram };

void TestFaults::logFileCannotBeWrittenAtExit_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("failurePrefix");
    // The platform's own words, on the line after the user's sentence, for whoever helps them.
    QTest::addColumn<QString>("platformText");
    // The system's reason in the user's sentence: Russian, whatever the C library's language
    // (on Windows the system's own words, in the user's language).
    QTest::addColumn<QString>("reason");

    const QString notCreated = QStringLiteral("Не удалось создать файл журнала работы ");
    const QString notWritten = QStringLiteral("Не удалось записать журнал работы в файл ");
#ifdef _WIN32
    QTest::newRow("folder is a file") << int(LogFault::FolderIsAFile) << notCreated
                                      << QStringLiteral("\nCannot create file") << QString();
    QTest::newRow("read-only") << int(LogFault::ReadOnly) << notCreated
                               << QStringLiteral("\nCannot create file") << QString();
    QTest::newRow("held by another program") << int(LogFault::HeldByAnotherProgram) << notWritten
                                             << QStringLiteral("\nCannot write file") << QString();
#else
    QTest::newRow("folder is a file")
        << int(LogFault::FolderIsAFile) << notCreated
        << QStringLiteral("\nCannot create file \"%1\". Not a directory")
        << QStringLiteral("часть пути не является папкой");
    QTest::newRow("disk full") << int(LogFault::DiskFull) << notWritten
                               << QStringLiteral("\nCannot write file \"%1\". File too large")
                               << QStringLiteral("файл больше допустимого размера");
#endif
}

void TestFaults::logFileCannotBeWrittenAtExit()
{
    QFETCH(int, fault);
    QFETCH(QString, failurePrefix);
    QFETCH(QString, platformText);
    QFETCH(QString, reason);
    const bool folderIsAFile = LogFault(fault) == LogFault::FolderIsAFile;

    MainWindow& f = *m_form;

    const WindowControls ui(f);
    openDatabase();
    const QString folder = m_dir->filePath(QStringLiteral("Quorvine"));
    const QString kept = folderIsAFile ? folder : logPath();
    if (folderIsAFile)
        QVERIFY(QDir(folder).removeRecursively());
    Fixtures::writeBytes(kept, "old log\r\n");
    QVERIFY(ui.saveLogCheck->isChecked());

    QString box;
    {
#ifdef _WIN32
        if (LogFault(fault) == LogFault::ReadOnly && !markReadOnly(logPath()))
            QSKIP("this system lets the owner write a read-only file (Wine as root)");
        OtherProgram other(logPath());
        if (LogFault(fault) == LogFault::HeldByAnotherProgram)
            QVERIFY(other.openForWriting());
#else
        const FileSizeLimit full(LogFault(fault) == LogFault::DiskFull ? 16 : RLIM_INFINITY);
#endif
        box = failureBoxOf([&] { QTest::mouseClick(ui.exitButton, Qt::LeftButton); });
    }
    const QString path = QDir::toNativeSeparators(logPath());
    QVERIFY2(box.startsWith(failurePrefix + path), qPrintable(box));
    QVERIFY2(box.contains(platformText.contains(u'%') ? platformText.arg(path) : platformText),
             qPrintable(box));
    if (!reason.isEmpty())
        QVERIFY2(box.startsWith(failurePrefix + path + QStringLiteral(": ") + reason
                                + QStringLiteral(". ")),
                 qPrintable(box));
    QVERIFY(!f.isVisible());
    QCOMPARE(Fixtures::readBytes(kept), QByteArray("old log\r\n"));
    // No new log left beside the old one (the notes of the backups made live there too).
    if (!folderIsAFile)
        QCOMPARE(QDir(folder).entryList({QStringLiteral("log*")}, QDir::Files),
                 QStringList{QStringLiteral("log.txt")});
}

// Something in the log's place that is no file: it is never opened (a pipe would hold the
// window until a program writes into it), the failure box says what it is and what to do, the
// window closes, and the thing stays as it was.
void TestFaults::logFileThatIsNoFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a folder") << QStringLiteral("folder")
                              << QStringLiteral("это папка, а не файл. Переименуйте или удалите "
                                                "эту папку");
#ifndef _WIN32
    const QString device = QStringLiteral("это устройство или канал, а не файл. Переименуйте или "
                                          "удалите его");
    QTest::newRow("a pipe") << QStringLiteral("pipe") << device;
    QTest::newRow("a device") << QStringLiteral("device") << device;
#endif
}

void TestFaults::logFileThatIsNoFileIsLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    MainWindow& f = *m_form;
    const WindowControls ui(f);
    openDatabase();
    const QString log = logPath();
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(log));
        Fixtures::writeBytes(log + QStringLiteral("/kept.txt"), "kept\r\n");
    }
#ifndef _WIN32
    if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    if (kind == u"device")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), log));
#endif
    QVERIFY(ui.saveLogCheck->isChecked());

    QString box;
    {
#ifndef _WIN32
        PipeWatch watch(log);
#endif
        box = failureBoxOf([&] { QTest::mouseClick(ui.exitButton, Qt::LeftButton); });
#ifndef _WIN32
        QVERIFY2(!watch.stop(), "the window waited at the pipe");
#endif
    }
    QCOMPARE(box,
             QStringLiteral("Не удалось создать файл журнала работы %1: %2 и выйдите снова.")
                 .arg(QDir::toNativeSeparators(log), reason));
    QVERIFY(!f.isVisible());
    const QFileInfo left(log);
    if (kind == u"folder") {
        QVERIFY(left.isDir());
        QCOMPARE(QDir(log).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kept.txt")});
    } else {
        QVERIFY(left.exists() && !left.isFile());
        QCOMPARE(left.isSymLink(), kind == u"device");
    }
    // Nothing made beside it either (the notes of the backups made live there too).
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("Quorvine")))
                 .entryList({QStringLiteral("log*")},
                            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{QStringLiteral("log.txt")});
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
