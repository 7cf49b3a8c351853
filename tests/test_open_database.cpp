/*
 * Drives the choice of a database in a merge session from end to end: the proposal read from the
 * settings, the file dialog, the backup, the opening of the file and the log lines and boxes that
 * tell of it. Before each test init() builds a fresh temporary folder, a fixed clock, scripted
 * dialogs and a session joined to them. A test then prepares files, names the answers the dialogs
 * will give, calls openDatabase() and compares the whole log, the files in the folder and the
 * session's state. The dialogs have to be scripted before the call, since they answer while it
 * runs. Other programs that use the same file are played by a second connection, by a forked child
 * or by writing over the bytes. The last tests check the path and folder helpers by themselves.
 */
#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Platform.h"
#include "db/Transaction.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "support/OtherProgram.h"
#include "support/ScriptedDialogs.h"
#include "support/SessionFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The messages are repeated here word for word, without the path that follows, because the tests
// compare complete log lines. A changed wording in the session has to be changed here too.
const QString Chosen = QStringLiteral("Выбран файл базы данных ВводДПУ ");
const QString CannotOpen = QStringLiteral("Не удалось открыть файл ");
const QString BackupFailed = QStringLiteral("Не удалось создать резервную копию ");
const QString Stamp = QStringLiteral("1905281430"); // the fixed clock: 28 May 2019, 14:30
const QString BackupWritten = QStringLiteral("Создана резервная копия ");

// Scripted dialogs that also note what the window showed at the moment a dialog opened.
class WatchingDialogs : public ScriptedDialogs
{
public:
    // Both pointers are filled by init() after construction, because the session needs the dialogs
    // first and the dialogs then need the session. They are used without a null check.
    const MergeSession* session = nullptr;
    const QString* databaseBox = nullptr;
    // What the database box showed when the file dialog opened, which tells a path proposed
    // beforehand from one that came with the choice.
    QString edit1AtDialog;
    // Minus one until the first information box opens; each further box overwrites it, so it
    // belongs to the last one.
    qsizetype logLinesAtInformation = -1;

    bool chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                            QString& chosen) override
    {
        // Taken before the base class answers: once the dialog returns a path, the session names
        // it for the box and the proposal is gone.
        edit1AtDialog = *databaseBox;
        return ScriptedDialogs::chooseDatabaseFile(initialFolder, fileName, chosen);
    }
    void showInformation(const QString& text) override
    {
        // Counted before the box is passed on, so a test can tell which lines were logged ahead of
        // the box and which after it.
        logLinesAtInformation = session->workLog().lines().size();
        ScriptedDialogs::showInformation(text);
    }
};

// The outside program at work on its database: in a write transaction that has written nothing
// yet, in one whose changed pages have already reached the file (its cache is small), or in
// write-ahead-log mode with committed rows that are still in its log, not in the file.
enum class Outside { None, Locked, Writing, CommittedToItsLog };

// Gives the SQL that brings the other program's connection into the wanted state. The script
// leaves its transaction open in the first two cases; None has no work and ends in the empty text
// below.
const char* workOf(Outside outside)
{
    switch (outside) {
    case Outside::None:
        break;
    case Outside::Locked:
        return "begin exclusive";
    case Outside::Writing:
        // A cache of one page makes SQLite spill changed pages to the file before any commit, and
        // the added rows make sure that there are more pages than it can hold. There is no commit
        // at the end, so the file holds rows that may still be rolled back.
        return "pragma cache_size = 1; begin; update third_pu set last_name = 'X';"
               "insert into third_pu_experience (third_pu_id, start_date, end_date)"
               " select id, 'x', 'y' from third_pu;";
    case Outside::CommittedToItsLog:
        // With automatic checkpoints off, the committed update stays in the write-ahead log, so
        // the bytes of the main file alone would show the old names.
        return "pragma journal_mode = wal; pragma wal_autocheckpoint = 0;"
               "update third_pu set last_name = 'X';";
    }
    return "";
}

// Wraps the element in the root and its preferences. The argument goes in unescaped, so a caller
// can pass references, character data or comments as raw XML.
QByteArray settingsXml(const QByteArray& pathElement)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dpu><preferences>" + pathElement
        + "</preferences></dpu>\n";
}

} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it; a slot
// ending in _data supplies the rows for the slot of the same name. Helpers are therefore plain
// private methods: as slots they would run as tests themselves.
class TestOpenDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void withoutSettingsNothingIsProposed();
    void configuredPathIsProposedAndCancelChangesNothing();
    void settingsFile_data();
    void settingsFile();
    void backupNames_data();
    void backupNames();
    void sameFileAgainKeepsRowsAndEveryBackup();
    void sameFileChangedByAnotherProgramIsOpenedAnew();
    void backupHasThePermissionsOfTheDatabase_data();
    void backupHasThePermissionsOfTheDatabase();
#ifndef _WIN32
    void backupOfAGroupTheUserIsNotInIsNotTheGroups();
#endif
    void anotherFileReloadsFromItsFirstOrganisation();
    void failuresAreReported_data();
    void failuresAreReported();
    void failedBackupIsShownLoggedAndOpeningGoesOn();
#ifndef _WIN32
    void backupThatCannotBeCreatedSaysWhy();
#endif
    void backupOfOneStateOrNone_data();
    void backupOfOneStateOrNone();
    void partialCopiesOfEarlierRunsAreRemoved();
    void backupHoldsWhatAReaderSees();
    void blanksAroundThePathAreTrimmedOnce();
    void pathParts_data();
    void pathParts();
    void appDataFolder_data();
    void appDataFolder();

private:
    // A path inside this test's temporary folder. The name may contain subfolders, which the test
    // has to create itself.
    QString file(const QString& name) const
    {
        return m_dir->filePath(name);
    }
    // Writes the settings where the session looks for them, in the folder that init() names in
    // APPDATA. A later call in the same test replaces them for the next choice.
    void writeSettings(const QByteArray& xml)
    {
        Fixtures::writeBytes(Platform::joinPath(m_appData, QStringLiteral("dpu.cfg")), xml);
    }
    // One whole choice in which the file dialog is the single dialog expected; a null path plays
    // the user's cancel. A test that expects an information box as well scripts the dialogs
    // itself. A failed QVERIFY here returns from this helper, not from the test that called it.
    void choose(const QString& path)
    {
        m_dialogs->expectDatabaseFile(path);
        m_session->openDatabase();
        QVERIFY(m_dialogs->scriptDone());
    }
    // The pattern goes on after ".bak", so partial copies and journals of a backup are listed too,
    // and folders with them. Comparing this list with the expected names thus also proves that
    // nothing else was left behind. The names come sorted.
    QStringList backups() const
    {
        return QDir(m_dir->path()).entryList({QStringLiteral("*.bak*")}, QDir::Files | QDir::Dirs);
    }

    // Members are destroyed from the last to the first: the session goes before the dialogs it was
    // given, and both go before the folder with the database files is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_appData;
    std::unique_ptr<WatchingDialogs> m_dialogs;
    std::unique_ptr<MergeSession> m_session;
    // What the window's database box shows: the path that the session named for it last.
    QString m_databaseBox;
};

void TestOpenDatabase::init()
{
    // The former test's session has to go first: the lines below replace the folder that holds its
    // files and the dialogs it refers to.
    m_session.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_appData = file(QStringLiteral("appdata"));
    QDir().mkpath(m_appData);
    // Leads the settings lookup into the temporary folder, so that the settings of the user who
    // runs the tests play no part. No dpu.cfg is there until a test writes one.
    qputenv("APPDATA", QFile::encodeName(m_appData));
    // Second 59 shows that the stamp stops at the minute: 14:30:59 gives 1430, with no rounding
    // up. As the clock stands still, every backup of one test gets the same stamp.
    Clock::setNow([] { return QDateTime(QDate(2019, 5, 28), QTime(14, 30, 59)); });
    m_dialogs = std::make_unique<WatchingDialogs>();
    m_session = std::make_unique<MergeSession>(*m_dialogs);
    m_dialogs->session = m_session.get();
    m_databaseBox.clear();
    m_dialogs->databaseBox = &m_databaseBox;
    // One slot serves both signals, as the window has one box for both: a proposal fills it first
    // and a chosen file overwrites it.
    const auto showInBox = [this](const QString& path) { m_databaseBox = path; };
    connect(m_session.get(), &MergeSession::databaseProposed, this, showInBox);
    connect(m_session.get(), &MergeSession::databaseChosen, this, showInBox);
}

void TestOpenDatabase::cleanup()
{
    // The clock function is shared by the whole process, so the fixed one is taken out after each
    // test. The session and its folder stay until the next init() or the end of the run.
    Clock::setNow({});
}

// With no settings file the dialog opens without folder and name, and the box is still empty at
// that moment. The chosen path gets into the box and the session through the choice alone.
void TestOpenDatabase::withoutSettingsNothingIsProposed()
{
    const QString path = file(QStringLiteral("data.db"));
    Fixtures::createDatabase(path);

    choose(path);
    QCOMPARE(m_dialogs->lastInitialFolder, QString());
    QCOMPARE(m_dialogs->lastFileName, QString());
    QCOMPARE(m_dialogs->edit1AtDialog, QString());
    QCOMPARE(m_session->configuredDatabasePath(), QString());
    QCOMPARE(m_session->databasePath(), path);
    QCOMPARE(m_databaseBox, path);
    QCOMPARE(m_session->workLog().lines(),
             (QStringList{Chosen + path, BackupWritten + file("dat" + Stamp + ".bak")}));
    QCOMPARE(m_session->backupPath(), file("dat" + Stamp + ".bak"));
    QCOMPARE(m_session->database().connection.file(), path);
    // The numbers of rows that the fixture gives its first organisation and the list of
    // organisations; they show that the choice itself fills all three lists.
    QCOMPARE(m_session->database().organizations.rowCount(), 4);
    QCOMPARE(m_session->database().packages.rowCount(), 2);
    QCOMPARE(m_session->database().persons.rowCount(), 3);
}

// Opens one database, then cancels a choice for which the settings propose another. The proposal
// may move the box and the configured path, but the open database, its log and its backup have to
// stay as they were.
void TestOpenDatabase::configuredPathIsProposedAndCancelChangesNothing()
{
    const QString open = file(QStringLiteral("open.db"));
    Fixtures::createDatabase(open);
    choose(open);

    QDir().mkpath(file(QStringLiteral("base")));
    const QString configured = file(QStringLiteral("base/data.db"));
    Fixtures::createDatabase(configured);
    writeSettings(settingsXml("<dpu.datasource.sqliteFilePth>" + configured.toUtf8()
                              + "</dpu.datasource.sqliteFilePth>"));

    choose(QString()); // cancelled
    // The proposal is split for the dialog: the folder keeps its closing slash and the name goes
    // separately.
    QCOMPARE(m_dialogs->lastInitialFolder, file(QStringLiteral("base/")));
    QCOMPARE(m_dialogs->lastFileName, QStringLiteral("data.db"));
    // The box already shows the proposal while the dialog is open, and keeps it after the cancel,
    // although the session still works on the other file.
    QCOMPARE(m_dialogs->edit1AtDialog, configured);
    QCOMPARE(m_session->configuredDatabasePath(), configured);
    QCOMPARE(m_databaseBox, configured);
    QCOMPARE(m_session->databasePath(), open);
    // Still the two lines of the first choice: a cancelled one logs nothing, not even the proposed
    // path.
    QCOMPARE(m_session->workLog().lines(),
             (QStringList{Chosen + open, BackupWritten + file("ope" + Stamp + ".bak")}));
    QVERIFY(QDir(file(QStringLiteral("base"))).entryList({QStringLiteral("*.bak")}).isEmpty());
    QCOMPARE(m_session->database().connection.file(), open);
    QVERIFY(m_session->database().organizations.isOpen());
}

// Each row is a complete settings file with the path it should yield. A null path stands for a
// failure, and the "before" path for a file that is valid but names no database, where the earlier
// proposal is kept.
void TestOpenDatabase::settingsFile_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("configured"); // null: the settings file is a failure

    const QString before = QStringLiteral("/before/data.db");
    auto pathElement = [](const QByteArray& content) {
        return settingsXml("<dpu.datasource.sqliteFilePth>" + content
                           + "</dpu.datasource.sqliteFilePth>");
    };

    QTest::newRow("text") << pathElement("/base/data.db") << QStringLiteral("/base/data.db");
    // Reading the settings leaves blanks alone; they are trimmed later, from the path that is
    // chosen.
    QTest::newRow("blanks stay") << pathElement(" /base/data.db ")
                                 << QStringLiteral(" /base/data.db ");
    QTest::newRow("character-data section")
        << pathElement("<![CDATA[/base/a&b.db]]>") << QStringLiteral("/base/a&b.db");
    // A parser may deliver such text in several pieces around the references. They have to be
    // joined: "/base/a", "&", "b", "/" and "data.db" make one path.
    QTest::newRow("text with references is one text")
        << pathElement("/base/a&amp;b&#x2F;data.db") << QStringLiteral("/base/a&b/data.db");
    QTest::newRow("Cyrillic") << pathElement("/база/данные.db")
                              << QStringLiteral("/база/данные.db");
    // The encodings that the outside program's settings may be written in, on Windows too,
    // where Qt has no converter for the 8-bit ones. "/База/data.db" in each:
    const auto declared = [](const QByteArray& encoding, const QByteArray& base) {
        // The encoding goes into the declaration and the folder's name comes as raw bytes in that
        // encoding. Everything else is ASCII, which has the same bytes in all the 8-bit encodings
        // used here and in UTF-8.
        return "<?xml version=\"1.0\" encoding=\"" + encoding
            + "\"?>\r\n<dpu><preferences><dpu.datasource.sqliteFilePth>/" + base
            + "/data.db</dpu.datasource.sqliteFilePth></preferences></dpu>\r\n";
    };
    const QString base = QStringLiteral("/База/data.db");
    QTest::newRow("windows-1251") << declared("windows-1251", "\xC1\xE0\xE7\xE0") << base;
    QTest::newRow("Windows-1251 in capitals")
        << declared("WINDOWS-1251", "\xC1\xE0\xE7\xE0") << base;
    QTest::newRow("cp1251") << declared("cp1251", "\xC1\xE0\xE7\xE0") << base;
    QTest::newRow("cp866") << declared("cp866", "\x81\xA0\xA7\xA0") << base;
    // XML allows either kind of quotes in the declaration, so the encoding must be found in both.
    QTest::newRow("ibm866, in single quotes")
        << declared("ibm866", "\x81\xA0\xA7\xA0").replace("\"ibm866\"", "'ibm866'") << base;
    QTest::newRow("koi8-r") << declared("koi8-r", "\xE2\xC1\xDA\xC1") << base;
    QTest::newRow("utf-8 with a byte-order mark")
        << "\xEF\xBB\xBF" + declared("utf-8", "\xD0\x91\xD0\xB0\xD0\xB7\xD0\xB0") << base;
    QTest::newRow("utf-16 with a byte-order mark") << [&] {
        const QString text = QString::fromUtf8(
            declared("utf-16", "\xD0\x91\xD0\xB0\xD0\xB7\xD0\xB0"));
        QByteArray bytes("\xFF\xFE");
        // Writes each UTF-16 unit with its low byte first, as the mark FF FE announces: "<",
        // U+003C, becomes 3C 00. The declaration inside the file is itself in UTF-16, so the mark
        // has to be heeded before the declared name can be read.
        for (const QChar c : text)
            bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        return bytes;
    }() << base;
    QTest::newRow("an encoding nobody knows")
        << declared("x-no-such-code-page", "Base") << QString();
    // The byte C1 cannot occur in UTF-8. The file must be refused as a whole instead of yielding a
    // path with replacement characters.
    QTest::newRow("bytes that are no text in the encoding")
        << declared("utf-8", "\xC1\xE0\xE7\xE0") << QString();
    // The root's name does not matter and unrelated elements are passed over. Of three candidates
    // the first path in the first preferences wins; the others are neither joined to it nor taken
    // instead.
    QTest::newRow("first preferences, first path element")
        << QByteArray("<?xml version=\"1.0\"?><settings><other/><preferences><x/>"
                      "<dpu.datasource.sqliteFilePth>/one.db</dpu.datasource.sqliteFilePth>"
                      "<dpu.datasource.sqliteFilePth>/two.db</dpu.datasource.sqliteFilePth>"
                      "</preferences><preferences><dpu.datasource.sqliteFilePth>/three.db"
                      "</dpu.datasource.sqliteFilePth></preferences></settings>")
        << QStringLiteral("/one.db");
    // The named DTD does not exist, so a parser that tried to load it would fail; the path must
    // come out all the same.
    QTest::newRow("outside DTD is not loaded")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE dpu SYSTEM \"/nowhere/dpu.dtd\"><dpu>"
                      "<preferences><dpu.datasource.sqliteFilePth>/base/data.db"
                      "</dpu.datasource.sqliteFilePth></preferences></dpu>")
        << QStringLiteral("/base/data.db");

    // The settings file names no database: the former proposal stands.
    QTest::newRow("no preferences")
        << QByteArray("<dpu><settings><dpu.datasource.sqliteFilePth>/x.db"
                      "</dpu.datasource.sqliteFilePth></settings></dpu>")
        << before;
    // Preferences count as direct children of the root, not at any depth.
    QTest::newRow("preferences only deeper down")
        << QByteArray("<dpu><a><preferences><dpu.datasource.sqliteFilePth>/x.db"
                      "</dpu.datasource.sqliteFilePth></preferences></a></dpu>")
        << before;
    QTest::newRow("no path element") << settingsXml("<other>/x.db</other>") << before;
    // XML names are case-sensitive, so this is another element and the file simply names no
    // database.
    QTest::newRow("name differs in case")
        << settingsXml("<DPU.datasource.sqliteFilePth>/x.db</DPU.datasource.sqliteFilePth>")
        << before;

    QTest::newRow("not XML") << QByteArray("data.db=/x.db\n") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    // The closing tag of the root is missing. The path has been read by then, but it may not be
    // used until the whole document has proved well-formed.
    QTest::newRow("not well-formed after the path")
        << QByteArray("<dpu><preferences><dpu.datasource.sqliteFilePth>/x.db"
                      "</dpu.datasource.sqliteFilePth></preferences>")
        << QString();
    // From here on the element holds something other than one piece of text: a child element,
    // nothing, a comment beside the text, or text next to a character-data section. Each is a
    // failure, not a path put together from the parts.
    QTest::newRow("element instead of text") << pathElement("<path>/x.db</path>") << QString();
    QTest::newRow("empty element") << pathElement("") << QString();
    QTest::newRow("comment beside the text") << pathElement("/x.db<!-- old -->") << QString();
    QTest::newRow("text and character data") << pathElement("/x<![CDATA[.db]]>") << QString();
    // The test puts its temporary folder in place of %DIR%, and secret.txt really is there. The
    // failure therefore comes from not resolving the entity and not from a file that cannot be
    // found.
    QTest::newRow("outside entity is not resolved")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE dpu [<!ENTITY path SYSTEM "
                      "\"file://%DIR%/secret.txt\">]><dpu><preferences>"
                      "<dpu.datasource.sqliteFilePth>&path;</dpu.datasource.sqliteFilePth>"
                      "</preferences></dpu>")
        << QString();
    QTest::newRow("outside entity inside the text")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE dpu [<!ENTITY ext SYSTEM "
                      "\"file://%DIR%/secret.txt\">]><dpu><preferences>"
                      "<dpu.datasource.sqliteFilePth>/base&ext;/data.db"
                      "</dpu.datasource.sqliteFilePth></preferences></dpu>")
        << QString();
    // An entity defined in the document itself needs no other file, so it is expanded:
    // "&base;/data.db" gives "/base/data.db".
    QTest::newRow("inside entity is expanded")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE dpu [<!ENTITY base \"/base\">]><dpu>"
                      "<preferences><dpu.datasource.sqliteFilePth>&base;/data.db"
                      "</dpu.datasource.sqliteFilePth></preferences></dpu>")
        << QStringLiteral("/base/data.db");
}

// Makes two choices: the first, cancelled, sets up a known earlier proposal, and the second meets
// the row's settings file. That way a row can tell "the old proposal was kept" from "nothing was
// ever proposed".
void TestOpenDatabase::settingsFile()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, configured);

    // Has to equal the path of the same name in the data function, which the rows without a
    // database expect.
    const QString before = QStringLiteral("/before/data.db");
    Fixtures::writeBytes(file(QStringLiteral("secret.txt")), "/secret/data.db");
    // A path proposed before, as the settings named it then.
    writeSettings("<?xml version=\"1.0\"?><config><preferences><dpu.datasource.sqliteFilePth>"
                  "/before/data.db</dpu.datasource.sqliteFilePth></preferences></config>");
    choose(QString()); // cancelled
    QCOMPARE(m_session->configuredDatabasePath(), before);
    // Forgets the dialog of the first choice, so that the check for an empty list below speaks of
    // the second one alone.
    m_dialogs->shown.clear();
    writeSettings(xml.replace("%DIR%", QFile::encodeName(m_dir->path())));

    if (configured.isNull()) {
        bool failed = false;
        // No dialog is scripted, since the failure has to leave openDatabase() before the user is
        // asked anything. A bad settings file is thrown to the caller, unlike a database that
        // cannot be opened, which is reported in a box.
        try {
            m_session->openDatabase();
        } catch (const Failure& failure) {
            failed = true;
            // The message may not carry the text of the outside file, which an expanded entity
            // could have brought into it.
            QVERIFY(!failure.message().contains(QStringLiteral("/secret/")));
        }
        // Needed because a call that returned normally would skip the handler and its checks
        // unnoticed.
        QVERIFY(failed);
        QVERIFY(m_dialogs->shown.isEmpty());
        QCOMPARE(m_session->configuredDatabasePath(), before);
        QCOMPARE(m_databaseBox, before);
    } else {
        choose(QString()); // cancelled
        QCOMPARE(m_session->configuredDatabasePath(), configured);
        QCOMPARE(m_databaseBox, configured);
        // The name is cut from the path as configured, blanks included: " /base/data.db " proposes
        // "data.db " with its last blank.
        QCOMPARE(m_dialogs->lastFileName, Platform::namePart(configured));
    }
    // Neither a cancelled choice nor bad settings write to the work log.
    QVERIFY(m_session->workLog().lines().isEmpty());
}

// The backup's name drops the last four characters of the database's name, whatever they are, and
// adds the stamp and ".bak". "data.db" has 7 characters and leaves "dat"; "work.sqlite" has 11 and
// leaves "work.sq". The extension is not looked for.
void TestOpenDatabase::backupNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("backup");
    QTest::newRow("data.db") << QStringLiteral("data.db") << QStringLiteral("dat") + Stamp + ".bak";
    QTest::newRow("work.sqlite") << QStringLiteral("work.sqlite")
                                 << QStringLiteral("work.sq") + Stamp + ".bak";
}

void TestOpenDatabase::backupNames()
{
    QFETCH(QString, name);
    QFETCH(QString, backup);
    const QString path = file(name);
    Fixtures::createDatabase(path);

    choose(path);
    QCOMPARE(backups(), QStringList{backup}); // nothing half-written left beside it
    // Compares contents row by row, because a backup made by the engine need not equal the
    // database byte for byte.
    QCOMPARE(Fixtures::allRows(file(backup)), Fixtures::allRows(path));
    QCOMPARE(m_session->workLog().lines(),
             (QStringList{Chosen + path, BackupWritten + file(backup)}));
}

// Choosing the open file again makes a further backup but keeps the connection and the current
// rows, since no other program has changed the file.
void TestOpenDatabase::sameFileAgainKeepsRowsAndEveryBackup()
{
    const QString path = file(QStringLiteral("data.db"));
    Fixtures::createDatabase(path);
    choose(path);
    // The reference is taken before the later choices and used after them: the session keeps one
    // Database object throughout and changes what is in it.
    const Database& db = m_session->database();
    m_session->chooseOrganization(ListMove::to(1));
    // Written through the session's own connection, so the file's change must not be mistaken for
    // another program's, which would reopen it and go back to the first row.
    SessionFiles::connection(*m_session)
        .execute(QStringLiteral("update organization set name = 'Изменено' where id = 1"));

    // Within the same minute, and again: the first backup, the only one of the file as it was,
    // is never replaced.
    choose(path);
    choose(path);
    // Rows count from zero, so this is still the second organisation, and package 5 is the current
    // one of its packages.
    QCOMPARE(db.organizations.currentRow(), 1);
    QCOMPARE(db.packages.value(QStringLiteral("id")).toInt(), 5);
    const QString first = file(QStringLiteral("dat") + Stamp + ".bak");
    const QString second = file(QStringLiteral("dat") + Stamp + "-2.bak");
    const QString third = file(QStringLiteral("dat") + Stamp + "-3.bak");
    // The hyphen sorts before the full stop, so "-2.bak" and "-3.bak" come before the plain
    // ".bak".
    QCOMPARE(backups(),
             (QStringList{QFileInfo(second).fileName(), QFileInfo(third).fileName(),
                          QFileInfo(first).fileName()})); // in the order of names
    const QString name = QStringLiteral("select name from organization where id = 1");
    // The first backup has the name from before the update and the second the new one: each holds
    // the file as it was when that choice was made.
    QCOMPARE(Fixtures::queryText(first, name), QStringLiteral("ООО \"Ромашка\""));
    QCOMPARE(Fixtures::queryText(second, name), QStringLiteral("Изменено"));
    QCOMPARE(m_session->workLog().lines(),
             (QStringList{Chosen + path, BackupWritten + first, Chosen + path,
                          BackupWritten + second, Chosen + path, BackupWritten + third}));
    QCOMPARE(m_session->backupPath(), third);
}

void TestOpenDatabase::anotherFileReloadsFromItsFirstOrganisation()
{
    const QString first = file(QStringLiteral("first.db"));
    const QString second = file(QStringLiteral("second.db"));
    Fixtures::createDatabase(first);
    Fixtures::createDatabase(second);
    choose(first);
    // Moves off the first organisation, so that row 0 after the next choice proves a reload and
    // not a position that never changed.
    m_session->chooseOrganization(ListMove::to(2));

    choose(second);
    const Database& db = m_session->database();
    QCOMPARE(db.connection.file(), second);
    QCOMPARE(db.organizations.currentRow(), 0);
    // Package 1 belongs to the first organisation, so the dependent list has followed the reset as
    // well.
    QCOMPARE(db.packages.value(QStringLiteral("id")).toInt(), 1);
    QCOMPARE(db.persons.rowCount(), 3);
    // The former file is free for the outside program again.
    Fixtures::runSql(first, QStringLiteral("update organization set name = 'x' where id = 1"));
}

// Another program copies another database over the chosen file in place, as cp or Windows' copy
// does: choosing it again opens it anew, so that the backup holds what the file holds, not what
// the connection read before, and the lists show it from its first organisation.
void TestOpenDatabase::sameFileChangedByAnotherProgramIsOpenedAnew()
{
    const QString path = file(QStringLiteral("data.db"));
    const QString other = file(QStringLiteral("other.db"));
    Fixtures::createDatabase(path);
    Fixtures::createDatabase(other);
    // Every organisation is renamed, so whichever row is looked at later tells which file it came
    // from.
    Fixtures::runSql(other, QStringLiteral("update organization set name = 'Из копии'"));
    choose(path);
    const Database& db = m_session->database();
    m_session->chooseOrganization(ListMove::to(1));
    {
        // The tool's own write, as a merge makes it: its pages stay with the connection.
        Connection& connection = SessionFiles::connection(*m_session);
        // The transaction ends with this block, before the file is overwritten, so that no open
        // transaction gets in the way of the copy or the next choice.
        Transaction transaction(connection);
        connection.execute(QStringLiteral("update organization set name = 'Записано'"));
        transaction.commit();
    }
    // Truncating and rewriting keeps the same file under the open connection. Putting a new file
    // in its place by renaming would leave the connection with the old one and test something
    // else.
    QFile target(path);
    QVERIFY(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
    QVERIFY(target.write(Fixtures::readBytes(other)) > 0);
    target.close();

    choose(path);
    const QString second = file(QStringLiteral("dat") + Stamp + "-2.bak");
    // Skips the two lines of the first choice. The notice about the change comes before the line
    // of the choice, and the backup after both, so the backup is made from the reopened file.
    QCOMPARE(m_session->workLog().lines().mid(2),
             (QStringList{QStringLiteral("Файл базы данных %1 изменен другой программой после "
                                         "того, как был открыт: файл открыт заново")
                              .arg(path),
                          Chosen + path, BackupWritten + second}));
    const QString name = QStringLiteral("select name from organization where id = 2");
    // Neither the fixture's name nor the one written by the session's own update may appear;
    // either would mean that pages kept from before had gone into the backup.
    QCOMPARE(Fixtures::queryText(second, name), QStringLiteral("Из копии"));
    QCOMPARE(db.organizations.currentRow(), 0);
    QCOMPARE(db.organizations.text(QStringLiteral("name")), QStringLiteral("Из копии"));
}

// The backup may be read by whoever may read the database, and by nobody else, whether the
// engine or a byte copy made it.
void TestOpenDatabase::backupHasThePermissionsOfTheDatabase_data()
{
    using P = QFileDevice;
    QTest::addColumn<QFileDevice::Permissions>("permissions");
    QTest::addColumn<bool>("database");
    const QFileDevice::Permissions owner = P::ReadOwner | P::WriteOwner | P::ReadUser
        | P::WriteUser;
    QTest::newRow("everybody reads") << (owner | P::ReadGroup | P::ReadOther) << true;
    QTest::newRow("the group reads") << (owner | P::ReadGroup) << true;
    QTest::newRow("the owner alone") << owner << true;
    // A database that nobody may write still gets its backup, which ends up with the same
    // read-only bits.
    QTest::newRow("read-only") << (P::ReadOwner | P::ReadUser | P::ReadGroup) << true;
    // The file holds plain text, so the engine cannot copy it; this row covers the permissions on
    // the byte-copy path.
    QTest::newRow("no database, copied byte for byte") << (owner | P::ReadGroup) << false;
}

void TestOpenDatabase::backupHasThePermissionsOfTheDatabase()
{
    QFETCH(QFileDevice::Permissions, permissions);
    QFETCH(bool, database);
    const QString path = file(QStringLiteral("data.db"));
    if (database)
        Fixtures::createDatabase(path);
    else
        Fixtures::writeBytes(path, "just some text, long enough to be read as a page");
    QVERIFY(QFile::setPermissions(path, permissions));
#ifndef _WIN32
    // The database's group, not the user's: the group bits are meant for it.
    const gid_t group = 100;
    // Root may give a file to any group. Without root the group is left alone and just the
    // permission bits are compared. The owner argument of -1 in the call below means that the
    // owner stays unchanged.
    const bool mayGiveGroups = ::geteuid() == 0;
    if (mayGiveGroups)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), group), 0);
#endif

    m_dialogs->expectDatabaseFile(path);
    if (!database)
        m_dialogs->expectInformation(); // not a database
    m_session->openDatabase();
    const QString backup = file(QStringLiteral("dat") + Stamp + ".bak");
    QCOMPARE(m_session->backupPath(), backup);
    // Compares with the bits the database really has, not with those asked for, because a file
    // system may not store every one of them.
    QCOMPARE(QFileInfo(backup).permissions(), QFileInfo(path).permissions());
#ifndef _WIN32
    // The permission bits do not say which group they are for, so the group itself is read here.
    struct stat made;
    QCOMPARE(::stat(QFile::encodeName(backup).constData(), &made), 0);
    if (mayGiveGroups)
        QCOMPARE(made.st_gid, group);
#endif
}

#ifndef _WIN32
// A user who may not give the backup the database's group (not one of its members): no group
// may read the backup, since its group is the user's own. Tried as nobody, in a child process.
void TestOpenDatabase::backupOfAGroupTheUserIsNotInIsNotTheGroups()
{
    // Setting up files of another owner and group, and then becoming that user, both need root.
    if (::geteuid() != 0)
        QSKIP("root makes the files of another user and group for this");
    const QString database = file(QStringLiteral("data.db"));
    const QString backup = file(QStringLiteral("data.bak"));
    Fixtures::writeBytes(database, "payroll");
    Fixtures::writeBytes(backup, "payroll");
    const passwd* nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    // Both files first belong to the unprivileged user and group. The next lines give the database
    // alone to another group and let that group read it, which is the case the backup cannot
    // follow.
    for (const QString& path : {database, backup})
        QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QCOMPARE(::chown(QFile::encodeName(database).constData(), uid_t(-1), gid_t(100)), 0);
    QCOMPARE(::chmod(QFile::encodeName(database).constData(), 0640), 0);
    // QTemporaryDir makes a folder that its owner alone may enter; without this the child could
    // not reach the files.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777), 0);

    // Giving up root cannot be taken back in a process, so a child does it and the remaining tests
    // keep their rights. It leaves through _exit(), which skips the destructors and exit handlers
    // copied from the parent; these would remove the folder and write the test output twice.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: dropping the supplementary groups and changing the group need root,
        // so the user is changed last. With no supplementary groups left, the child is surely no
        // member of the database's group.
        const bool copied = ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0
            && ::setuid(nobody->pw_uid) == 0 && Platform::copyPermissions(database, backup);
        ::_exit(copied ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Exit code 0 means that every step worked and that copyPermissions() reported success,
    // although it could not hand over the group.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat made;
    QCOMPARE(::stat(QFile::encodeName(backup).constData(), &made), 0);
    // The mask removes the file type and leaves the permission bits. The database's 0640 loses the
    // group's read bit and becomes 0600.
    QCOMPARE(made.st_mode & 07777, mode_t(0600));
    QVERIFY(made.st_gid != gid_t(100));
}
#endif

// Each row names a file, the state it is in, whether a backup can still be made and the reason
// logged. Backup and opening are separate: a file that is no database is copied all the same, and
// one in use by another program is not.
void TestOpenDatabase::failuresAreReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // written as the file unless null
    QTest::addColumn<Outside>("outside");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<QString>("reason"); // the log line after "Не удалось открыть файл …"

    const QString missing = QStringLiteral("Причина: файл не существует");
    const QString notADatabase = QStringLiteral(
        "Причина: файл не является базой данных программы ВводДПУ");
    const QString busy = QStringLiteral(
        "Причина: файл занят другой программой: ВводДПУ или окном «Объединение пачек ПУ-3» (оно "
        "держит выбранную в нем базу данных до выхода или выбора другого файла); закройте ВводДПУ "
        "или выйдите из окна кнопкой «Выход» и выберите файл снова");
    // The test body checks that a file whose name begins with "n" was not created. Both rows for
    // missing files rely on this, so a row whose file exists needs another first letter.
    QTest::newRow("name that does not exist")
        << QStringLiteral("new.db") << QByteArray() << Outside::None << false << missing;
    QTest::newRow("folder that does not exist")
        << QStringLiteral("nowhere/data.db") << QByteArray() << Outside::None << false << missing;
    // The test body knows this name and makes a folder of it.
    QTest::newRow("a folder") << QStringLiteral("folder.db") << QByteArray() << Outside::None
                              << false << QStringLiteral("Причина: это папка, а не файл");
    QTest::newRow("not a database")
        << QStringLiteral("text.db")
        << QByteArray("just some text, long enough to be read as a page") << Outside::None << true
        << notADatabase;
    // An empty text is not null, so a file of zero bytes is written here, while the null content
    // of other rows writes nothing. SQLite accepts an empty file as a database without tables, so
    // the missing tables have to give the failure.
    QTest::newRow("empty file, no tables")
        << QStringLiteral("empty.db") << QByteArray("") << Outside::None << true << notADatabase;
    // The file's bytes are no copy of the database while another program writes it: no backup
    // is made, and the log says why.
    QTest::newRow("locked by the outside program")
        << QStringLiteral("locked.db") << QByteArray() << Outside::Locked << false << busy;
    QTest::newRow("outside program's uncommitted rows in the file")
        << QStringLiteral("writing.db") << QByteArray() << Outside::Writing << false << busy;
    QTest::newRow("outside program's committed rows still in its log")
        << QStringLiteral("wal.db") << QByteArray() << Outside::CommittedToItsLog << false << busy;
}

void TestOpenDatabase::failuresAreReported()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Outside, outside);
    QFETCH(bool, backedUp);
    QFETCH(QString, reason);

    // Another database is opened first, so that the checks at the end also show that a failed
    // choice closes it and empties the lists instead of going on with the old file.
    const QString former = file(QStringLiteral("former.db"));
    Fixtures::createDatabase(former);
    choose(former);

    const QString path = file(name);
    if (!content.isNull())
        Fixtures::writeBytes(path, content);
    if (outside != Outside::None)
        Fixtures::createDatabase(path);
    if (name == u"folder.db")
        QDir().mkpath(path);
    // Lives until the end of the test: its open connection is what keeps the file busy during the
    // choice. An empty result from exec() below means that the SQL ran without an error.
    OtherProgram program(path);
    if (outside != Outside::None)
        QCOMPARE(program.exec(workOf(outside)), QString());

    // A busy file brings two boxes, first for the backup and then for the opening; the other
    // failures bring one.
    m_dialogs->expectDatabaseFile(path);
    if (outside != Outside::None)
        m_dialogs->expectInformation(); // the backup that could not be made
    m_dialogs->expectInformation();
    m_session->openDatabase(); // no failure leaves the operation
    QVERIFY(m_dialogs->scriptDone());

    QCOMPARE(m_dialogs->shown.last(), QStringLiteral("Information: Не удалось открыть файл"));
    // The same rule as for any backup, the last four characters cut off: "new.db" would give
    // "ne1905281430.bak".
    const QString backup = path.left(path.size() - 4) + Stamp + ".bak";
    QStringList lines{Chosen + former, BackupWritten + file("forme" + Stamp + ".bak"),
                      Chosen + path};
    if (backedUp)
        lines << BackupWritten + backup;
    if (outside != Outside::None)
        lines << BackupFailed + backup << QStringLiteral("Причина: файл занят другой программой");
    // The last box opens before its own two lines are logged. For a busy file that is 5 lines: two
    // of the former choice, the chosen path, and the failed backup with its reason. After the box
    // there are 7.
    QCOMPARE(m_dialogs->logLinesAtInformation, lines.size());
    QCOMPARE(m_session->workLog().lines(), lines + QStringList({CannotOpen + path, reason}));
    // The failing path becomes the session's path and stays in the box, although nothing is open.
    QCOMPARE(m_session->databasePath(), path);
    QCOMPARE(m_databaseBox, path);
    QVERIFY(!m_session->database().organizations.isOpen());
    QCOMPARE(m_session->database().persons.rowCount(), 0);
    QCOMPARE(QFileInfo::exists(backup), backedUp);
    QCOMPARE(backups().filter(QStringLiteral("part")), QStringList());
    // No database is ever created where none was, and the file is free again for the outside
    // program at once.
    if (name.startsWith(u"n"))
        QVERIFY(!QFileInfo::exists(path));
    // Disconnected altogether: neither the former database nor the failing one is held.
    QVERIFY(!m_session->database().connection.isConnected());
}

void TestOpenDatabase::backupHoldsWhatAReaderSees()
{
#ifdef Q_OS_WIN
    QSKIP("needs fork() to leave a writer's journal behind");
#else
    const QString path = file(QStringLiteral("data.db"));
    Fixtures::createLargeDatabase(path, 2000);
    // The committed state, read before the writer starts; the backup has to hold exactly this.
    const QStringList before = Fixtures::allRows(path);

    // Another program renames every person and dies before its commit: with a small cache the
    // new pages reach the file, and the old ones wait in the journal beside it.
    const pid_t child = fork();
    // The writer is never destroyed, because _exit() skips destructors; closing it in order would
    // roll the transaction back and remove the journal this test needs.
    if (child == 0) {
        OtherProgram writer(path);
        writer.exec("pragma cache_size = 10; begin; update third_pu set last_name = 'X';");
        _exit(0); // before its commit, and without closing the file
    }
    // Waiting for the child makes sure that its file locks are gone and that file and journal no
    // longer change.
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Confirms the starting point: without a journal left behind, the file would need no recovery
    // and the test would prove nothing.
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-journal")));

    choose(path);
    const QString backup = file(QStringLiteral("dat") + Stamp + ".bak");
    QCOMPARE(m_session->workLog().lines(), (QStringList{Chosen + path, BackupWritten + backup}));
    // The backup has to be complete by itself; it may not depend on a journal beside it.
    QVERIFY(!QFileInfo::exists(backup + QStringLiteral("-journal")));
    QCOMPARE(Fixtures::queryText(backup, QStringLiteral("pragma integrity_check")),
             QStringLiteral("ok"));
    // The old names are back, so the half-done update was rolled back before the copy. A plain
    // copy of the bytes would have held the pages that had already reached the file.
    QCOMPARE(Fixtures::allRows(backup), before);
#endif
}

void TestOpenDatabase::blanksAroundThePathAreTrimmedOnce()
{
    const QString path = file(QStringLiteral("data.db"));
    Fixtures::createDatabase(path);

    // The blanks must go before the backup's name is made. With the last two characters still
    // there, cutting four from "data.db" and its blanks would leave "data." instead of "dat".
    choose(QStringLiteral(" ") + path + QStringLiteral(" \t"));
    const QString backup = file(QStringLiteral("dat") + Stamp + ".bak");
    QCOMPARE(m_session->workLog().lines(), (QStringList{Chosen + path, BackupWritten + backup}));
    QCOMPARE(m_session->databasePath(), path);
    QCOMPARE(m_session->database().connection.file(), path);
    QCOMPARE(Fixtures::allRows(backup), Fixtures::allRows(path));
}

void TestOpenDatabase::failedBackupIsShownLoggedAndOpeningGoesOn()
{
    const QString path = file(QStringLiteral("data.db"));
    Fixtures::createDatabase(path);
    // Every name the copy may take this minute is taken already, the first by a folder.
    const QString backup = file(QStringLiteral("dat") + Stamp + ".bak");
    // Together with the 999 files from -2 to -1000 this takes all 1000 names. A folder counts as
    // taken as much as a file does.
    QDir().mkpath(backup);
    for (int n = 2; n <= 1000; ++n)
        Fixtures::writeBytes(file(QStringLiteral("dat%1-%2.bak").arg(Stamp).arg(n)), "older");

    m_dialogs->expectDatabaseFile(path);
    m_dialogs->expectInformation();
    m_session->openDatabase();
    QVERIFY(m_dialogs->scriptDone());
    // The box and the log name the first choice of name, not the last one tried.
    QCOMPARE(m_dialogs->shown.last(), "Information: " + BackupFailed + backup);
    QCOMPARE(m_session->workLog().lines(), (QStringList{Chosen + path, BackupFailed + backup}));
    // An empty backup path is how the session says that there is none, while the database below is
    // open and filled.
    QCOMPARE(m_session->backupPath(), QString());
    QCOMPARE(m_session->database().organizations.rowCount(), 4);
    // The last candidate still has its old content, and the unchanged count of 1000 shows that no
    // older file was replaced and no partial copy added.
    QCOMPARE(Fixtures::readBytes(file(QStringLiteral("dat%1-1000.bak").arg(Stamp))),
             QByteArray("older"));
    QCOMPARE(backups().size(), 1000);
}

#ifndef _WIN32
// A backup whose file cannot be made (a read-only disk, no access, a name too long for the file
// system) says why, in the user's words, as the log's reason.
void TestOpenDatabase::backupThatCannotBeCreatedSaysWhy()
{
    // The database's name fits the file system (with the engine's "-journal" after it); the
    // backup's, ten digits longer, does not.
    const QString path = file(QString(244, u'a') + QStringLiteral(".db"));
    // The name has 244 + 3 = 247 characters, and 255 with "-journal", the longest that common file
    // systems take.
    Fixtures::createDatabase(path);
    m_dialogs->expectDatabaseFile(path);
    m_dialogs->expectInformation();
    m_session->openDatabase();
    QVERIFY(m_dialogs->scriptDone());
    // Four characters go and fourteen come: 247 - 4 + 10 + 4 = 257, which is past 255.
    const QString backup = path.left(path.size() - 4) + Stamp + ".bak";
    QCOMPARE(m_session->workLog().lines(),
             (QStringList{Chosen + path, BackupFailed + backup,
                          QStringLiteral("Причина: не удалось создать файл %1: %2")
                              .arg(backup, Platform::errorText(ENAMETOOLONG))}));
    // A backup that cannot be made does not stop the opening in this case.
    QVERIFY(m_session->database().organizations.isOpen());
}
#endif

// Where the copy is broken into: another program copies its file over the database in place
// (as cp or Windows' copy do, bypassing the engine's locks) before the backup or half-way
// through it, or Ctrl+C stops it.
enum class BackupBroken { CopiedOverBefore, CopiedOverHalfWay, Interrupted };

void TestOpenDatabase::backupOfOneStateOrNone_data()
{
    QTest::addColumn<BackupBroken>("broken");
    QTest::newRow("file copied over before the backup") << BackupBroken::CopiedOverBefore;
    QTest::newRow("file copied over half-way through the backup")
        << BackupBroken::CopiedOverHalfWay;
    QTest::newRow("Ctrl+C half-way through the backup") << BackupBroken::Interrupted;
}

// A backup is a copy of one state of the database, or there is none: a file that another
// program wrote while it was opened and copied gets no backup, no partial copy is left, and
// nothing is opened for a merge to write into; the one box and the log say why.
void TestOpenDatabase::backupOfOneStateOrNone()
{
    QFETCH(BackupBroken, broken);
    const QString path = file(QStringLiteral("data.db"));
    // More pages than the copy takes in one step.
    Fixtures::createLargeDatabase(path, 6000);
    // Kept for the interrupted case, where the database itself must come out unchanged.
    const QStringList rowsBefore = Fixtures::allRows(path);
    const QString other = file(QStringLiteral("other.db"));
    Fixtures::createDatabase(other);
    const QByteArray otherBytes = Fixtures::readBytes(other);
    // Overwrites the file in place without asking SQLite for a lock, so an open connection is not
    // told of it. The other database is far smaller, so pages read before and after would not
    // belong together.
    const auto copyOver = [&] {
        QFile target(path);
        QVERIFY(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QCOMPARE(target.write(otherBytes), otherBytes.size());
    };

    DatabaseChoiceSettings settings;
    int asked = 0;
    // This hook runs within the choice, after the file is opened and before the backup, which is
    // the moment this case needs.
    if (broken == BackupBroken::CopiedOverBefore)
        settings.checkLists = [&](MergeSession&) { copyOver(); };
    // Stands in for the check for Ctrl+C and serves as a point in the middle of the copy. The
    // overwriting case acts here but answers false, so the copy goes on and has to notice the
    // change itself; the interrupted case answers true.
    settings.interrupted = [&] {
        // Asked before each step of the copy: the second time, the first step is copied.
        if (++asked != 2)
            return false;
        if (broken == BackupBroken::CopiedOverHalfWay)
            copyOver();
        return broken == BackupBroken::Interrupted;
    };
    m_dialogs->expectDatabaseFile(path);
    const QString backup = file(QStringLiteral("dat") + Stamp + ".bak");
    QStringList lines{Chosen + path, BackupFailed + backup};
    // An interruption leaves openDatabase() as a Failure and shows no box. A changed file is
    // reported in one box and the call returns Outcome::Stopped.
    if (broken == BackupBroken::Interrupted) {
        try {
            m_session->openDatabase(settings);
            QFAIL("the choice went on after Ctrl+C");
        } catch (const Failure& failure) {
            QCOMPARE(failure.message(), QStringLiteral("Объединение прервано нажатием Ctrl+C"));
        }
        lines << QStringLiteral("Причина: копирование прервано нажатием Ctrl+C");
        QCOMPARE(Fixtures::allRows(path), rowsBefore);
    } else {
        m_dialogs->expectInformation();
        QCOMPARE(m_session->openDatabase(settings), Outcome::Stopped);
        const QString why = QStringLiteral(
            "Причина: файл изменен другой программой, пока он открывался (например, поверх него "
            "скопирован другой файл): прочитанное из него смешало бы два его состояния, поэтому "
            "ни резервная копия, ни объединение не сделаны; проверьте файл и выберите его снова");
        // The same reason is logged twice, under the failed backup and under the failed opening,
        // though the user sees a single box.
        lines << why << CannotOpen + path << why;
        QCOMPARE(m_dialogs->shown.last(), QStringLiteral("Information: Не удалось открыть файл"));
        // The file copied in is left as it is.
        QCOMPARE(Fixtures::readBytes(path), otherBytes);
    }
    QVERIFY(m_dialogs->scriptDone());
    QCOMPARE(m_session->workLog().lines(), lines);
    // In the two half-way cases the hook must have been asked at least twice; otherwise the copy
    // took a single step and nothing was broken into. The first case sets no such demand.
    QVERIFY(asked >= (broken == BackupBroken::CopiedOverBefore ? 0 : 2));
    QCOMPARE(m_session->backupPath(), QString());
    // This list would also show a partial copy or its journal.
    QCOMPARE(backups(), QStringList());
    QVERIFY(!m_session->database().connection.isConnected());
}

// A run killed while it copied leaves its partial copy and the engine's journal of it: the next
// choice of the database removes them, and only them.
void TestOpenDatabase::partialCopiesOfEarlierRunsAreRemoved()
{
    const QString path = file(QStringLiteral("data.db"));
    Fixtures::createDatabase(path);
    // Names that are to be removed: the database's shortened name, ten digits, perhaps a number
    // such as "-2", then ".bak", six characters and ".part", with or without "-journal". Their
    // stamp differs from the test's clock, so they can only be from another run.
    const QStringList left{QStringLiteral("dat2701031200.bak.a1B2c3.part"),
                           QStringLiteral("dat2701031200.bak.a1B2c3.part-journal"),
                           QStringLiteral("dat2701031200-2.bak.Zz9yY8.part")};
    const QStringList kept{// being written now: changed a moment ago
                           QStringLiteral("dat2701031201.bak.Q1w2E3.part"),
                           // not of the tool's pattern
                           QStringLiteral("dat2701031200.bak.part"),
                           QStringLiteral("other2701031200.bak.a1B2c3.part"),
                           QStringLiteral("dat2701031200.bak"), QStringLiteral("notes.part")};
    // Real time, not the fixed clock, because the system sets the times of the files and their age
    // is judged by these.
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : left + kept) {
        Fixtures::writeBytes(file(name), "partial");
        // The first kept name stays as new as it was just written. It fits the pattern, so its
        // recent change is all that saves it; for this reason it has to stay first in the list.
        if (name != kept.first()) {
            QFile written(file(name));
            QVERIFY(written.open(QIODevice::ReadWrite));
            QVERIFY(written.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    }
    choose(path);
    for (const QString& name : left)
        QVERIFY2(!QFileInfo::exists(file(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo::exists(file(name)), qPrintable(name));
    // The clearing up does not touch the backup made in the same choice.
    QVERIFY(QFileInfo::exists(file(QStringLiteral("dat") + Stamp + ".bak")));
}

// In every row folder and name put together give the path again: the folder keeps its closing
// slash, and either part may be empty.
void TestOpenDatabase::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    const auto row = [](const char* tag, const char* path, const char* folder, const char* name) {
        QTest::newRow(tag) << QString::fromUtf8(path) << QString::fromUtf8(folder)
                           << QString::fromUtf8(name);
    };
    row("full path", "/base/sub/data.db", "/base/sub/", "data.db");
    row("name only", "data.db", "", "data.db");
    row("folder only", "/base/", "/base/", "");
    row("empty", "", "", "");
#ifndef _WIN32
    // Outside Windows a backslash is an ordinary character in a file name, so the whole text is
    // the name.
    row("backslashes are no separators here", "D:\\Base\\data.db", "", "D:\\Base\\data.db");
#endif
}

void TestOpenDatabase::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QCOMPARE(Platform::folderPart(path), folder);
    QCOMPARE(Platform::namePart(path), name);
}

// The rows give the order of precedence: APPDATA wins even when XDG_CONFIG_HOME is set, then comes
// XDG_CONFIG_HOME, then .config in the home folder. An empty APPDATA counts as not set.
void TestOpenDatabase::appDataFolder_data()
{
    QTest::addColumn<QByteArray>("appData"); // null: not set
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("folder");
    const QString home = QDir::homePath();
    QTest::newRow("APPDATA") << QByteArray("/roaming") << QByteArray("/xdg")
                             << QStringLiteral("/roaming");
#ifndef _WIN32
    QTest::newRow("XDG_CONFIG_HOME")
        << QByteArray() << QByteArray("/xdg") << QStringLiteral("/xdg");
    QTest::newRow("empty APPDATA")
        << QByteArray("") << QByteArray("/xdg") << QStringLiteral("/xdg");
    QTest::newRow("neither") << QByteArray() << QByteArray() << home + QStringLiteral("/.config");
#endif
}

void TestOpenDatabase::appDataFolder()
{
    QFETCH(QByteArray, appData);
    QFETCH(QByteArray, xdg);
    QFETCH(QString, folder);
    // Null removes the variable and an empty value sets it to nothing, which are different cases
    // here. The change lasts beyond this test, and init() sets APPDATA anew for the next one.
    appData.isNull() ? qunsetenv("APPDATA") : qputenv("APPDATA", appData);
    xdg.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", xdg);
    QCOMPARE(Platform::appDataFolder(), folder);
}

// Supplies main() with a QCoreApplication and no window system, which is enough because the
// dialogs are scripted. The moc output is included after it because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOpenDatabase)
#include "test_open_database.moc"
