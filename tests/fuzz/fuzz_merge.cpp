// Fuzzes a whole merge: a fuzzed pack file merged into a fresh copy of the demo database, the
// user's answers and choices taken from the input's first byte. Whatever the pack holds, the
// run must end without a crash or a sanitizer report, leave a database that passes the
// engine's integrity check and no journal behind, and, when it stopped or failed, leave every
// row as it was. The check of the same pack file, made first, must have foretold it: an error
// wherever the merge stopped or failed, and, when no question about a name was asked (whose
// answer the check cannot know), none where it went to its end.

#include "core/Dialogs.h"
#include "core/Failure.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "fuzz_merge: %s %s\n", what, qUtf8Printable(detail));
    std::abort();
}

// Answers every dialog at once: the two files, Yes to the months warning, and the
// confirmation questions in turn from the bits of one byte.
class AnsweringDialogs : public Dialogs
{
public:
    AnsweringDialogs(QString db, QString pack, quint8 confirmations)
        : m_db(std::move(db))
        , m_pack(std::move(pack))
        , m_confirmations(confirmations)
    { }

    void showInformation(const QString&) override { }
    Answer askWarning(const QString&) override { return Answer::Yes; }
    Answer askConfirmation(const QString&) override
    {
        const bool yes = (m_confirmations >> (m_asked++ % 3)) & 1;
        return yes ? Answer::Yes : Answer::No;
    }
    void showNotice(const QString&) override { }
    bool chooseDatabaseFile(const QString&, const QString&, QString& chosen) override
    {
        chosen = m_db;
        return true;
    }
    bool choosePackFile(const QString&, QString& chosen) override
    {
        chosen = m_pack;
        return true;
    }
    bool openWithShell(const QString&) override { return true; }
    std::optional<QString> chooseFileToSave(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void showWarning(const QString&, const QString&) override { }
    int asked() const { return m_asked; }
    std::optional<int> pickBackup(const QString&, const QList<BackupRow>&, int) override
    {
        return std::nullopt;
    }

private:
    QString m_db;
    QString m_pack;
    quint8 m_confirmations;
    int m_asked = 0;
};

struct Workspace {
    QTemporaryDir dir{QFileInfo::exists(QStringLiteral("/dev/shm"))
                          ? QStringLiteral("/dev/shm/fuzz_merge-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/fuzz_merge-XXXXXX")};
    QString db = dir.filePath(QStringLiteral("data.db"));
    QString pack = dir.filePath(QStringLiteral("pack.txt"));
    QByteArray demoDatabase;
    QStringList demoRows;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write", path);
}

Workspace& workspace()
{
    static Workspace* space = [] {
        auto* w = new Workspace;
        // No settings file of the outside program: nothing is proposed.
        qputenv("APPDATA", QFile::encodeName(w->dir.path()));
        Fixtures::createDatabase(w->db);
        QFile file(w->db);
        if (!file.open(QIODevice::ReadOnly))
            fail("cannot read the demo database");
        w->demoDatabase = file.readAll();
        w->demoRows = Fixtures::allRows(w->db);
        return w;
    }();
    return *space;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Workspace& w = workspace();
    // The first byte: months to keep (low four bits, up to 12), the experience mode, and the
    // answers to the confirmation questions; the rest is the pack file.
    const quint8 choices = data[0];
    writeFile(w.db, w.demoDatabase);
    writeFile(w.pack, QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    for (const QString& backup : QDir(w.dir.path()).entryList({QStringLiteral("*.bak")}))
        QFile::remove(w.dir.filePath(backup));

    bool broken = false;
    bool stopped = false;
    {
        AnsweringDialogs dialogs(w.db, w.pack, choices >> 5);
        MergeSession session(dialogs);
        if (session.openDatabase() != Outcome::Done || session.openPackFile() != Outcome::Done)
            fail("the demo could not be chosen");
        MergeSettings settings;
        settings.monthsToKeep = (choices & 0x0F) % 13;
        settings.experienceMode = choices & 0x10 ? ExperienceMode::Add : ExperienceMode::Replace;
        session.showMonthsToKeep(settings.monthsToKeep);
        const std::optional<PackCheck> check = session.checkPackFile(w.pack, settings.monthsToKeep);
        if (!check)
            fail("the pack file could not be checked");
        try {
            stopped = session.mergePack(settings) != Outcome::Done;
        } catch (const Failure&) {
            broken = true;
        }
        const QString told = check->findings.isEmpty() ? QString()
                                                       : check->findings.first().lineText();
        if ((broken || stopped) && !check->hasErrors())
            fail("the merge stopped where the check found no error:", told);
        if (!broken && !stopped && check->hasErrors() && dialogs.asked() == 0)
            fail("the check found an error where the merge went to its end:", told);
        if (session.database().connection.inTransaction())
            fail("the transaction outlived the merge");
    }

    if (QFile::exists(w.db + QStringLiteral("-journal")))
        fail("a journal was left behind");
    const QString integrity = Fixtures::queryText(w.db, QStringLiteral("pragma integrity_check"));
    if (integrity != u"ok")
        fail("integrity check:", integrity);
    if ((broken || stopped) && Fixtures::allRows(w.db) != w.demoRows)
        fail(broken ? "a failed merge changed rows" : "a stopped merge changed rows");
    return 0;
}
