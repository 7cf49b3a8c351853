/*
 * Drives a merge session's choice of a pack file through scripted dialogs, and checks what that
 * leaves behind: the stored path, the text of the pack box, the log lines, the file state and the
 * next line to be read. Expected dialogs are queued before the session is asked to open a pack,
 * and the script is then checked for being used up. A second program's attempt to open a pack for
 * writing shows whether the session still holds it. The session and script are new for each test
 * run, while the temporary folder stays.
 */
#include "core/Failure.h"
#include "core/Platform.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "support/OtherProgram.h"
#include "support/ScriptedDialogs.h"
#include "support/SessionFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum travel through a QTest data column and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PackFile::State)

namespace {

// Ends with a space, so the path can be appended directly; CannotOpen has none, because it is also
// compared alone as the dialog text.
const QString Chosen = QStringLiteral("Выбран файл пачки ПУ-3 с новыми данными ");
const QString CannotOpen = QStringLiteral("Не удалось открыть файл");

} // namespace

class TestOpenPack : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so rows do
    // not inherit a session.
    void init();
    void choiceOpensAtFirstLine();
    void cancelChangesNothing();
    // Qt Test pairs this with the test of the same name by the _data suffix; the names must change
    // together.
    void nameWithoutFileIsReported_data();
    void nameWithoutFileIsReported();
    void secondChoiceClosesTheFirst();
    void failedOpeningIsReported_data();
    void failedOpeningIsReported();
    void windows1251WhereTheCodePageIsUtf8();

private:
    // Handles a choice that shows no dialog beyond the file choice; an empty path stands for
    // cancelling. A failed QVERIFY here returns from this helper only, so the calling test still
    // runs on, though it is marked as failed.
    void choose(const QString& path)
    {
        m_dialogs.expectPackFile(path);
        m_session->openPackFile();
        QVERIFY(m_dialogs.scriptDone());
    }

    // Members are destroyed in reverse order, so the session goes before the dialogs it was given
    // and before the folder with its files.
    QTemporaryDir m_dir;
    QString m_first;
    QString m_second;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<MergeSession> m_session;
    // What the window's pack box shows: the path that the session named for it last.
    QString m_packBox;
};

void TestOpenPack::init()
{
    m_dialogs = ScriptedDialogs();
    m_session = std::make_unique<MergeSession>(m_dialogs);
    m_packBox.clear();
    // Each session is a new sender, so the connection is made again; the former one ended with its
    // session.
    connect(m_session.get(), &MergeSession::packFileChosen, this,
            [this](const QString& path) { m_packBox = path; });
    m_first = m_dir.filePath(QStringLiteral("first.txt"));
    m_second = m_dir.filePath(QStringLiteral("second.txt"));
    // Written after the former session has been replaced, because a session with an open pack
    // keeps others from writing to it.
    Fixtures::writePack(m_first, {QStringLiteral("ЗГЛВ=1.first"), QStringLiteral("ПЛАТЧ=1=")});
    Fixtures::writePack(m_second, {QStringLiteral("ЗГЛВ=1.second"), QStringLiteral("ПЛАТЧ=2=")});
}

void TestOpenPack::choiceOpensAtFirstLine()
{
    choose(m_first);
    QCOMPARE(m_session->packPath(), m_first);
    QCOMPARE(m_packBox, m_first);
    QCOMPARE(m_session->workLog().lines(), QStringList{Chosen + m_first});
    QCOMPARE(m_session->packFile().state(), PackFile::State::Open);
    QCOMPARE(SessionFiles::packFile(*m_session).readLine(), QStringLiteral("ЗГЛВ=1.first"));

    // The same file again starts over.
    choose(m_first);
    QCOMPARE(m_dialogs.lastProposedPack, m_first);
    // The first line was already consumed above, so getting it again shows that the file was
    // reopened rather than read on.
    QCOMPARE(SessionFiles::packFile(*m_session).readLine(), QStringLiteral("ЗГЛВ=1.first"));
}

void TestOpenPack::cancelChangesNothing()
{
    choose(m_first);
    // Moves the reading position past the first line, so that the last check can tell an untouched
    // file from a reopened one.
    SessionFiles::packFile(*m_session).readLine();

    choose(QString()); // cancelled
    QCOMPARE(m_session->packPath(), m_first);
    QCOMPARE(m_packBox, m_first);
    QCOMPARE(m_session->workLog().lines().size(), 1);
    QCOMPARE(m_session->packFile().state(), PackFile::State::Open);
    QCOMPARE(SessionFiles::packFile(*m_session).readLine(), QStringLiteral("ПЛАТЧ=1="));
}

void TestOpenPack::nameWithoutFileIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("missing.txt")
                                  << QStringLiteral("Причина: файл не существует");
    QTest::newRow("a folder") << QStringLiteral("folder.txt")
                              << QStringLiteral("Причина: это папка, а не файл");
}

void TestOpenPack::nameWithoutFileIsReported()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Made for both rows, and harmless when it already exists; missing.txt is never created.
    QDir(m_dir.path()).mkpath(QStringLiteral("folder.txt"));
    const QString path = m_dir.filePath(name);

    choose(m_first);
    // The helper is not used because the information dialog must be queued as well before the
    // call, and the returned outcome matters here.
    m_dialogs.expectPackFile(path);
    m_dialogs.expectInformation();
    QCOMPARE(m_session->openPackFile(), Outcome::Stopped);
    QVERIFY(m_dialogs.scriptDone());
    QCOMPARE(m_dialogs.shown.last(), QStringLiteral("Information: ") + CannotOpen);
    QCOMPARE(m_packBox, path);
    QCOMPARE(m_session->workLog().lines(),
             (QStringList{Chosen + m_first, CannotOpen + QStringLiteral(" ") + path, reason}));
    QCOMPARE(m_session->packFile().state(), PackFile::State::NoFile);
    QVERIFY(OtherProgram(m_first).openForWriting()); // the former file is let go
}

void TestOpenPack::secondChoiceClosesTheFirst()
{
    choose(m_first);
    // Shows that the session's hold blocks a writer; without this, the successful opening after
    // the second choice would prove nothing.
    QVERIFY(!OtherProgram(m_first).openForWriting());

    choose(m_second);
    QCOMPARE(m_dialogs.lastProposedPack, m_first);
    QVERIFY(OtherProgram(m_first).openForWriting());
    QVERIFY(!OtherProgram(m_second).openForWriting());
    QCOMPARE(SessionFiles::packFile(*m_session).readLine(), QStringLiteral("ЗГЛВ=1.second"));
    QCOMPARE(m_session->workLog().lines(), (QStringList{Chosen + m_first, Chosen + m_second}));
}

void TestOpenPack::failedOpeningIsReported_data()
{
    QTest::addColumn<bool>("overLongPath");
    QTest::addColumn<PackFile::State>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held for writing by another program")
        << false << PackFile::State::NotOpen
        << QStringLiteral("Причина: файл занят другой программой");
    QTest::newRow("path over 259 characters")
        << true << PackFile::State::NoFile
        << QStringLiteral("Причина: путь к файлу длиннее 259 знаков");
}

void TestOpenPack::failedOpeningIsReported()
{
    QFETCH(bool, overLongPath);
    QFETCH(PackFile::State, state);
    QFETCH(QString, reason);

    QString path = m_second;
    if (overLongPath) {
        // An existing file whose full path is longer than the reader takes.
        QString folder = m_dir.path();
        // Each pass adds 61 characters, a slash and a 60-character name. From a 40-character
        // folder the length goes 101, 162, 223, 284 and the loop stops; "/pack.txt" then makes
        // 293, over the limit of 259. Splitting into short names keeps each one acceptable to the
        // file system.
        while (folder.size() < 260)
            folder += QStringLiteral("/") + QString(60, u'd');
        QVERIFY(QDir().mkpath(folder));
        path = folder + QStringLiteral("/pack.txt");
        Fixtures::writePack(path, {QStringLiteral("ЗГЛВ=1.")});
    }
    // Declared outside the condition so that it outlives the session's attempt to open the file;
    // in the long-path row it opens nothing.
    OtherProgram other(path);
    if (!overLongPath)
        QVERIFY(other.openForWriting());

    // A successful choice comes first, so that the last check can show that a failed one still
    // releases the earlier file.
    choose(m_first);
    m_dialogs.expectPackFile(path);
    m_dialogs.expectInformation();
    m_session->openPackFile();
    QVERIFY(m_dialogs.scriptDone());

    QCOMPARE(m_dialogs.shown.last(), QStringLiteral("Information: ") + CannotOpen);
    QCOMPARE(m_session->workLog().lines(),
             (QStringList{Chosen + m_first, CannotOpen + QStringLiteral(" ") + path, reason}));
    QCOMPARE(m_session->packPath(), path);
    QCOMPARE(m_packBox, path);
    // The two rows differ here: a busy file gives NotOpen, a path that is too long gives NoFile,
    // although that file exists.
    QCOMPARE(m_session->packFile().state(), state);
    QVERIFY(OtherProgram(m_first).openForWriting());
}

// Where the system's ANSI code page is UTF-8 (an option of Windows, which scripts/check/
// test-windows.sh sets for this test under Wine), a pack file in Windows-1251 is read in it, and
// the log says so once.
void TestOpenPack::windows1251WhereTheCodePageIsUtf8()
{
    if (Platform::ansiCodePage() != "UTF-8")
        QSKIP("the system's ANSI code page is not UTF-8");
    const QString pack = m_dir.filePath(QStringLiteral("pack1251.txt"));
    Fixtures::writePack(pack,
                        {QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="), QStringLiteral("ПЛАТЛ=1=")});
    choose(pack);
    // Takes the last two entries: the choice is logged first, then the note on the encoding.
    QCOMPARE(m_session->workLog().lines().mid(m_session->workLog().lines().size() - 2),
             (QStringList{Chosen + pack,
                          QStringLiteral("Файл пачки записан не в кодировке системы (UTF-8): он "
                                         "прочитан в кодировке Windows-1251")}));
    // Compares decoded Cyrillic text, and also shows that finding the encoding left reading at the
    // first line.
    QCOMPARE(SessionFiles::packFile(*m_session).readLine(),
             QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="));
}

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in a
// source file and must be visible to it.
QTEST_MAIN(TestOpenPack)
#include "test_open_pack.moc"
