/*
 * Checks saveWorkLog() byte by byte: what it writes to a new log, how it extends an existing one
 * in that file's encoding, and how it fails. Around each test function and data row, Qt Test runs
 * init() and cleanup(), which supply a fresh folder, an APPDATA pointing to it and a clock stopped
 * at midnight. A test then saves, reads the raw bytes back through readLog() and compares them
 * with bytes built by block() and encoded(). Folder and clock must be in place before the save,
 * since both the path and the date line depend on them.
 */
#include "core/Clock.h"
#include "core/Failure.h"
#include "session/WorkLogFile.h"
#include "demo/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#endif

// The log file <APPDATA>/Quorvine/log.txt, written with a fixed clock into a temporary folder.
class TestWorkLogFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void appendsBlock_data();
    void appendsBlock();
    void twoSavesMakeTwoBlocks();
    void timeStampHasDateAndTime();
    void missingFolder();
    void unreadableLogIsLeftAlone();
#ifdef _WIN32
    void newLogWhereTheCodePageIsUtf8();
#endif

private:
    QString folder() const
    {
        return m_appData->filePath(QStringLiteral("Quorvine"));
    }
    QString logPath() const
    {
        return folder() + QStringLiteral("/log.txt");
    }
    QByteArray readLog() const;

    // Owns the temporary folder of the current test; resetting it deletes the folder with the log
    // inside.
    std::unique_ptr<QTemporaryDir> m_appData;
};

namespace {

// At namespace scope, so the clock lambdas can use it without a capture.
const QDate Day(2019, 5, 28);

// The date alone: at midnight the expected stamp has no time part, while timeStampHasDateAndTime()
// covers the other case. It uses the system locale, so the expected text varies with the machine.
QString midnightStamp()
{
    return QLocale::system().toString(Day, QLocale::ShortFormat);
}

// The lines of a block saved at midnight of Day.
QStringList block(const QStringList& workLog)
{
    return QStringList{QStringLiteral("-------------------"), midnightStamp(),
                       QStringLiteral("-------------------")}
    + workLog;
}

// Ends every line with CR LF, the last one too, so an empty string in the list becomes a bare CR
// LF: {"old", ""} gives "old\r\n\r\n". No byte-order mark is written; rows that need one put it in
// front themselves.
QByteArray encoded(const QByteArray& encoding, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    if (encoding == "windows-1251")
        return Fixtures::cp1251(text); // also where Qt has no converter for it
    QStringEncoder encoder(encoding.constData());
    return encoder.encode(text);
}

} // namespace

void TestWorkLogFile::init()
{
    m_appData = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appData->isValid());
    QVERIFY(QDir(m_appData->path()).mkdir(QStringLiteral("Quorvine")));
    qputenv("APPDATA", QFile::encodeName(m_appData->path()));
    Clock::setNow([] { return QDateTime(Day, QTime(0, 0)); });
}

void TestWorkLogFile::cleanup()
{
    Clock::setNow({});
    m_appData.reset();
}

QByteArray TestWorkLogFile::readLog() const
{
    // Opened without the Text flag, so CR LF arrives untranslated. The marker returned on failure
    // keeps a missing log distinct from an empty one in a comparison.
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<no file>");
    return file.readAll();
}

void TestWorkLogFile::appendsBlock_data()
{
    // Separates a missing file from a zero-length one, which "before" alone cannot do, as it is
    // empty in both cases.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("workLog");
    QTest::addColumn<QByteArray>("after");

    const QStringList log{QStringLiteral("Выбран файл базы данных ВводДПУ /d/data.db"), QString(),
                          QStringLiteral("Обработано записей: 3")};
    const QByteArray cp = "windows-1251";

    QTest::newRow("first save: no empty line before the block")
        << false << QByteArray() << log << encoded(cp, block(log));
    QTest::newRow("empty work log: separators and date only")
        << false << QByteArray() << QStringList() << encoded(cp, block({}));
    // Replacement counts characters, not UTF-16 units: U+1F600 takes two units yet yields one "?",
    // and 中 yields the other. The euro sign stays because windows-1251 has it.
    QTest::newRow("characters outside the code page become ?")
        << false << QByteArray() << QStringList{QStringLiteral("x\U0001F600中€y")}
        << encoded(cp, block({QStringLiteral("x??€y")}));
    // The file's existence, not its content, decides on the empty line, so even zero bytes get
    // one.
    QTest::newRow("zero-length file: one empty line first")
        << true << QByteArray() << log << encoded(cp, QStringList{QString()} + block(log));
    QTest::newRow("ANSI file: old lines, empty line, block")
        << true << encoded(cp, {QStringLiteral("Старый журнал"), QStringLiteral("строка 2")}) << log
        << encoded(
               cp,
               QStringList{QStringLiteral("Старый журнал"), QStringLiteral("строка 2"), QString()}
                   + block(log));
    // Each of the five breaks ends one line, whichever kind it is, and the double LF keeps its
    // empty line. The break after "пять" adds no line of its own; the last empty string is the
    // separator before the block.
    QTest::newRow("LF and lone CR come back as CR LF")
        << true << Fixtures::cp1251(QStringLiteral("один\nдва\rтри\n\nпять\n")) << log
        << encoded(cp,
                   QStringList{QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три"),
                               QString(), QStringLiteral("пять"), QString()}
                       + block(log));
    // "old" first gets its missing CR LF, then the empty line follows, so the block cannot run on
    // from the old text.
    QTest::newRow("last line without a break")
        << true << QByteArray("old") << QStringList()
        << encoded(cp, QStringList{QStringLiteral("old"), QString()} + block({}));
    // The mark outweighs the code page: the new block is also UTF-8, and the mark stays single at
    // the start.
    QTest::newRow("UTF-8 with its mark stays UTF-8")
        << true << QByteArray("\xEF\xBB\xBF") + QStringLiteral("ж€\n").toUtf8() << log
        << QByteArray("\xEF\xBB\xBF")
            + encoded("UTF-8", QStringList{QStringLiteral("ж€"), QString()} + block(log));
    QTest::newRow("UTF-16 little-endian keeps its mark")
        << true << QByteArray("\xFF\xFE") + encoded("UTF-16LE", {QStringLiteral("ж€")}) << log
        << QByteArray("\xFF\xFE")
            + encoded("UTF-16LE", QStringList{QStringLiteral("ж€"), QString()} + block(log));
    QTest::newRow("UTF-16 big-endian keeps its mark")
        << true << QByteArray("\xFE\xFF") + encoded("UTF-16BE", {QStringLiteral("ж")}) << log
        << QByteArray("\xFE\xFF")
            + encoded("UTF-16BE", QStringList{QStringLiteral("ж"), QString()} + block(log));
}

void TestWorkLogFile::appendsBlock()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, workLog);
    QFETCH(QByteArray, after);

    // Otherwise no log exists yet, because init() makes only the folder.
    if (exists)
        Fixtures::writeBytes(logPath(), before);
    saveWorkLog(workLog);
    QCOMPARE(readLog(), after);
    // The temporary file that took the log's place leaves nothing else behind.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("log.txt")});
}

void TestWorkLogFile::twoSavesMakeTwoBlocks()
{
    saveWorkLog({QStringLiteral("первый")});
    saveWorkLog({QStringLiteral("второй")});
    // The second save has to read back what the first wrote; the empty line stands between the
    // blocks, not before the first.
    QCOMPARE(readLog(),
             encoded("windows-1251",
                     block({QStringLiteral("первый")}) + QStringList{QString()}
                         + block({QStringLiteral("второй")})));
}

void TestWorkLogFile::timeStampHasDateAndTime()
{
    Clock::setNow([] { return QDateTime(Day, QTime(14, 30, 5)); });
    saveWorkLog({});
    // Item 0 is the upper separator and item 1 the stamp. value() gives an empty string if the log
    // has fewer lines, so the checks below fail instead of the index.
    const QString stamp = QString::fromLatin1(readLog()).split(QStringLiteral("\r\n")).value(1);
    QVERIFY2(stamp.startsWith(midnightStamp() + u' '), qPrintable(stamp));
    // The hour is left unchecked because locales differ: 14:30:05 and 2:30:05 PM both pass.
    QVERIFY2(stamp.contains(QStringLiteral(":30:05")), qPrintable(stamp));
}

// On Windows the installer makes the log folder and the program never does; elsewhere no package
// can make it in every home, so the program makes it.
void TestWorkLogFile::missingFolder()
{
    QVERIFY(QDir(folder()).removeRecursively());
#ifdef Q_OS_WIN
    try {
        saveWorkLog({QStringLiteral("строка")});
        QFAIL("the save went through without its folder");
    } catch (const Failure& failure) {
        QVERIFY2(
            failure.message().startsWith(QStringLiteral("Не удалось создать файл журнала работы"))
                && failure.message().contains(QStringLiteral("\nCannot create file")),
            qPrintable(failure.message()));
        // logPath() joins with "/", while the message shows the path with backslashes.
        QVERIFY2(failure.message().contains(QDir::toNativeSeparators(logPath())),
                 qPrintable(failure.message()));
    }
    // The failed save must not have made the folder on its way.
    QVERIFY(!QFileInfo::exists(folder()));
#else
    saveWorkLog({QStringLiteral("строка")});
    // Only the tail is compared; it shows that the folder was made and that the text is
    // windows-1251 with CR LF here too.
    QVERIFY(readLog().endsWith(Fixtures::cp1251(QStringLiteral("строка\r\n"))));
#endif
}

void TestWorkLogFile::unreadableLogIsLeftAlone()
{
    // A log path that cannot be read as a file: the save stops before writing anything.
    QVERIFY(QDir(folder()).mkdir(QStringLiteral("log.txt")));
    QVERIFY_THROWS_EXCEPTION(Failure, saveWorkLog({QStringLiteral("строка")}));
    QVERIFY(QFileInfo(logPath()).isDir());
    // The directory is still the sole entry, so no temporary file was left beside it.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("log.txt")});
}

#ifdef _WIN32
// Where the system's ANSI code page is UTF-8 (an option of Windows 10 and later, and of Wine in
// a locale without a code page of its own, as scripts/check/test-windows.sh runs it once), a new
// log is UTF-8 and begins with the byte-order mark by which it is read back as such.
void TestWorkLogFile::newLogWhereTheCodePageIsUtf8()
{
    if (GetACP() != CP_UTF8)
        QSKIP("the ANSI code page is not UTF-8 here");
    const QStringList log{QStringLiteral("Выбран файл базы данных ВводДПУ C:\\Данные\\data.db")};
    saveWorkLog(log);
    QCOMPARE(readLog(), "\xEF\xBB\xBF" + encoded("UTF-8", block(log)));
    saveWorkLog(log);
    // The second save recognises the mark and appends in UTF-8 without repeating it.
    QCOMPARE(readLog(),
             "\xEF\xBB\xBF" + encoded("UTF-8", block(log) + QStringList{QString()} + block(log)));
}
#endif

// Runs without a GUI application object. The moc output is included below because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestWorkLogFile)
#include "test_worklogfile.moc"
