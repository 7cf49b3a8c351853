// Times whole merges by the command, as a user runs it: backup, reading, log output included.
//
//   bench_merge [--schema bare|indexed|both] [--persons N] [--runs N] [--no-scaling]
//               [--case <start of its name>]
//
// Cases, each on a freshly seeded database (twelve month rows and two periods per person):
//   existing        N persons of the pack file, all in an N-person draft pack; keep 0, replace
//   keep 3, add     the same with three months kept and periods added
//   new             N persons, none in a one-person draft pack: every one is created
// Then what the reconciliation adds to the first and the last case (in a session in this process,
// and as the command with --report), and the time per person of the first case at 1,000, 10,000
// and 50,000 persons. "bare" is
// the outside program's schema with no index on the child tables; "indexed" adds them.
//
// Each case runs several times, in turn with the plain merge (PlainMerge.h) on a copy of the
// same database: the figures are medians, and the ratio of the two, taken run by run, says what
// the command costs above the bare statements however fast or loaded the machine is that day.

#include "report/ReconciliationCsv.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "bench/Median.h"
#include "bench/PlainMerge.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Case {
    QString name;
    int keep;
    bool add;
    bool allNew;
};

struct Figures {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// This process's resident size in kB.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The largest resident size at which a command was started: the kernel counts a child's peak
// from its size at the fork, which is this process's own, so no peak reads below it.
long peakFloorKb = 0;

// Runs the command with its output thrown away and measures it as a whole process.
Figures runCommand(const QStringList& arguments, const QString& appData)
{
    // The seeding leaves freed memory in the heap; given back, it does not count as the child's.
    malloc_trim(0);
    peakFloorKb = std::max(peakFloorKb, residentKb());
    QList<QByteArray> bytes;
    bytes << QByteArray(PU3MERGE_CLI);
    for (const QString& a : arguments)
        bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray appDataVariable = "APPDATA=" + appData.toLocal8Bit();

    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        putenv(const_cast<char*>(appDataVariable.constData()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    Figures figures;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.peakKb = usage.ru_maxrss;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures;
}

struct CaseFigures {
    Figures command; // medians over the runs
    double plainSeconds = 0;
    double ratio = 0;
    bool sameRows = false; // the command and the plain merge left the same rows
    // New persons only: the plain merge with their months added once, with their values.
    double onceSeconds = 0;
    double onceRatio = 0;   // against the plain merge, run by run
    double commandOnce = 0; // the command against it, run by run
    bool onceSameRows = false;
};

CaseFigures merge(Fixtures::Schema schema, const Case& c, int persons, int runs)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.db"));
    const QString db = dir.filePath(QStringLiteral("data.db"));
    const QString plainDb = dir.filePath(QStringLiteral("plain.db"));
    const QString onceDb = dir.filePath(QStringLiteral("once.db"));
    const QString pack = dir.filePath(QStringLiteral("pack.txt"));
    Fixtures::createLargeDatabase(seed, c.allNew ? 1 : persons, schema);
    Fixtures::writeLargePack(pack, persons, c.allNew ? 1000000 : 1);
    QStringList arguments{
        QStringLiteral("--db"),          db,
        QStringLiteral("--pack"),        pack,
        QStringLiteral("--keep-months"), QString::number(c.keep),
        QStringLiteral("--experience"),  c.add ? QStringLiteral("add") : QStringLiteral("replace")};
    if (c.keep == 0)
        arguments << QStringLiteral("--yes");

    QList<double> seconds, plain, ratios, peaks, once, onceRatios, commandOnce;
    CaseFigures figures;
    figures.command.status = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(db);
        QFile::remove(plainDb);
        QFile::copy(seed, db);
        QFile::copy(seed, plainDb);
        const Figures f = runCommand(arguments, dir.path());
        const double p = PlainMerge::run(plainDb, pack, c.keep, c.add);
        seconds << f.seconds;
        peaks << double(f.peakKb);
        plain << p;
        ratios << f.seconds / p;
        if (f.status != 0)
            figures.command.status = f.status;
        if (c.allNew) {
            QFile::remove(onceDb);
            QFile::copy(seed, onceDb);
            once << PlainMerge::run(onceDb, pack, c.keep, c.add,
                                    PlainMerge::NewMonths::AddWithValues);
            onceRatios << once.last() / p;
            commandOnce << f.seconds / once.last();
        }
    }
    if (c.allNew) {
        figures.onceSeconds = median(once);
        figures.onceRatio = median(onceRatios);
        figures.commandOnce = median(commandOnce);
        figures.onceSameRows = Fixtures::allRows(onceDb) == Fixtures::allRows(plainDb);
    }
    figures.sameRows = Fixtures::allRows(db) == Fixtures::allRows(plainDb);
    figures.command.seconds = median(seconds);
    figures.command.peakKb = long(median(peaks));
    figures.plainSeconds = median(plain);
    figures.ratio = median(ratios);
    return figures;
}

// One merge through a session in this process, keep 0: the seconds of the merge alone (its
// transaction included), and, when it made one, the reconciliation.
double sessionMerge(const QString& db, const QString& pack, bool reconcile,
                    std::optional<Reconciliation>* made = nullptr)
{
    ScriptedDialogs dialogs;
    MergeSession session(dialogs);
    dialogs.expectDatabaseFile(db);
    DatabaseChoiceSettings choice;
    choice.backUp = false;
    session.openDatabase(choice);
    dialogs.expectPackFile(pack);
    session.openPackFile();
    dialogs.expectWarning(Answer::Yes);
    MergeSettings settings;
    settings.reconcile = reconcile;
    QElapsedTimer timer;
    timer.start();
    session.mergePack(settings);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (made)
        *made = session.reconciliation();
    return seconds;
}

// What the reconciliation adds to a merge: in this process, the merge with it against the merge
// without it, on copies of one database, run by run in turn, and the time to make its file's
// content; as a whole command, with --report (the file written) against without it.
struct ReconciliationCost {
    double without = 0;
    double with = 0;
    double ratio = 0;
    double csv = 0;
    double csvMb = 0;
    double commandRatio = 0;
};

ReconciliationCost reconciliationCost(Fixtures::Schema schema, const Case& c, int persons, int runs)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.db"));
    const QString db = dir.filePath(QStringLiteral("data.db"));
    const QString pack = dir.filePath(QStringLiteral("pack.txt"));
    Fixtures::createLargeDatabase(seed, c.allNew ? 1 : persons, schema);
    Fixtures::writeLargePack(pack, persons, c.allNew ? 1000000 : 1);
    const QStringList arguments{QStringLiteral("--db"), db, QStringLiteral("--pack"), pack,
                                QStringLiteral("--yes")};
    QList<double> without, with, ratios, csv, commandRatios;
    ReconciliationCost cost;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(db);
        QFile::copy(seed, db);
        without << sessionMerge(db, pack, false);
        QFile::remove(db);
        QFile::copy(seed, db);
        std::optional<Reconciliation> made;
        with << sessionMerge(db, pack, true, &made);
        ratios << with.last() / without.last();
        if (made) {
            QElapsedTimer timer;
            timer.start();
            const QByteArray bytes = ReconciliationCsv::bytes(*made);
            csv << timer.nsecsElapsed() / 1e9;
            cost.csvMb = bytes.size() / 1e6;
        }

        QFile::remove(db);
        QFile::copy(seed, db);
        const double plain = runCommand(arguments, dir.path()).seconds;
        QFile::remove(db);
        QFile::copy(seed, db);
        const double reported = runCommand(
                                    arguments
                                        + QStringList{QStringLiteral("--report"),
                                                      dir.filePath(QStringLiteral("report.csv"))},
                                    dir.path())
                                    .seconds;
        commandRatios << reported / plain;
    }
    cost.without = median(without);
    cost.with = median(with);
    cost.ratio = median(ratios);
    cost.csv = median(csv);
    cost.commandRatio = median(commandRatios);
    return cost;
}

QString schemaName(Fixtures::Schema schema)
{
    return schema == Fixtures::Schema::Bare ? QStringLiteral("bare") : QStringLiteral("indexed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QList<Fixtures::Schema> schemas{Fixtures::Schema::Bare, Fixtures::Schema::Indexed};
    int persons = 20000;
    int runs = 3;
    bool scaling = true;
    QString only; // one case by its first word, or all
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--schema" && i + 1 < args.size()) {
            const QString name = args[++i];
            if (name == u"bare")
                schemas = {Fixtures::Schema::Bare};
            else if (name == u"indexed")
                schemas = {Fixtures::Schema::Indexed};
        } else if (args[i] == u"--persons" && i + 1 < args.size()) {
            persons = args[++i].toInt();
        } else if (args[i] == u"--runs" && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == u"--case" && i + 1 < args.size()) {
            only = args[++i];
        } else if (args[i] == u"--no-scaling") {
            scaling = false;
        } else {
            QTextStream(stderr) << "usage: bench_merge [--schema bare|indexed|both] [--persons N]"
                                   " [--runs N] [--no-scaling] [--case <start of its name>]\n";
            return 64;
        }
    }

    QTextStream out(stdout);
    const QList<Case> cases{{QStringLiteral("existing, keep 0, replace"), 0, false, false},
                            {QStringLiteral("existing, keep 3, add"), 3, true, false},
                            {QStringLiteral("new persons"), 0, false, true}};
    out << "whole command (pu3merge-cli), " << persons << " persons in the pack file, median of "
        << runs << " runs; plain: the same statements alone\n";
    out << qSetFieldWidth(10) << Qt::left << "schema" << qSetFieldWidth(28) << "case"
        << qSetFieldWidth(10) << "seconds" << qSetFieldWidth(12) << "persons/s"
        << qSetFieldWidth(10) << "peak MB" << qSetFieldWidth(10) << "plain s" << qSetFieldWidth(10)
        << "x plain" << qSetFieldWidth(10) << "same rows" << qSetFieldWidth(0) << "status\n";
    for (const Fixtures::Schema schema : schemas) {
        for (const Case& c : cases) {
            if (!only.isEmpty() && !c.name.startsWith(only))
                continue;
            const CaseFigures all = merge(schema, c, persons, runs);
            const Figures& f = all.command;
            out << qSetFieldWidth(10) << schemaName(schema) << qSetFieldWidth(28) << c.name
                << qSetFieldWidth(10) << QString::number(f.seconds, 'f', 2) << qSetFieldWidth(12)
                << qRound(persons / f.seconds) << qSetFieldWidth(10)
                << QString::number(f.peakKb / 1024.0, 'f', 0) << qSetFieldWidth(10)
                << QString::number(all.plainSeconds, 'f', 2) << qSetFieldWidth(10)
                << QString::number(all.ratio, 'f', 2) << qSetFieldWidth(10)
                << (all.sameRows ? "yes" : "NO") << qSetFieldWidth(0) << f.status << "\n";
            if (c.allNew) {
                out << "          the plain statements with each new person's months added once,"
                       " with their values: "
                    << QString::number(all.onceSeconds, 'f', 2) << " s, "
                    << QString::number(all.onceRatio, 'f', 2) << " x plain, same rows "
                    << (all.onceSameRows ? "yes" : "NO") << "; the command takes "
                    << QString::number(all.commandOnce, 'f', 2) << " x that\n";
            }
            out.flush();
        }
    }
    out << "\nthe reconciliation: the merge in a session with it against without it (median"
           " of the ratios run by run), the time to make its file, and the whole command with"
           " --report against without it\n";
    for (const Fixtures::Schema schema : schemas) {
        for (const Case& c : cases) {
            if (c.add || (!only.isEmpty() && !c.name.startsWith(only)))
                continue;
            const ReconciliationCost cost = reconciliationCost(schema, c, persons, runs);
            out << qSetFieldWidth(10) << schemaName(schema) << qSetFieldWidth(28) << c.name
                << qSetFieldWidth(0) << "merge " << QString::number(cost.without, 'f', 2)
                << " s without, " << QString::number(cost.with, 'f', 2) << " s with: +"
                << QString::number((cost.ratio - 1) * 100, 'f', 1) << " %; its file ("
                << QString::number(cost.csvMb, 'f', 0) << " MB) made in "
                << QString::number(cost.csv, 'f', 2) << " s; the command with --report +"
                << QString::number((cost.commandRatio - 1) * 100, 'f', 1) << " %\n";
            out.flush();
        }
    }
    if (scaling) {
        // The first case asked for, or the first of all.
        const Case scaled = *std::find_if(cases.cbegin(), cases.cend(), [&](const Case& c) {
            return only.isEmpty() || c.name.startsWith(only) || &c == &cases.last();
        });
        out << "\ntime per person, case \"" << scaled.name << "\"\n";
        for (const Fixtures::Schema schema : schemas) {
            for (const int n : {1000, 10000, 50000}) {
                const Figures f = merge(schema, scaled, n, runs).command;
                out << qSetFieldWidth(10) << schemaName(schema) << qSetFieldWidth(8) << n
                    << qSetFieldWidth(0) << QString::number(f.seconds / n * 1e6, 'f', 1)
                    << " µs/person, " << QString::number(f.seconds, 'f', 2) << " s, peak "
                    << QString::number(f.peakKb / 1024.0, 'f', 0) << " MB\n";
                out.flush();
            }
        }
    }
    out << "\npeak MB reads no lower than this program's own size when it starts a command: "
        << QString::number(peakFloorKb / 1024.0, 'f', 0) << " MB\n";
    return 0;
}
