// Time and memory of saving the reconciliation of a large merge: the large fixture's draft pack
// and pack file (100,000 persons by default, every month of each changed, so that «Изменения по
// месяцам» has twelve rows a person), merged as a trial run with no months kept; then its
// workbook saved RUNS times (3 unless given) and its separated values once. Prints each run, the
// median, the workbook's size, and the memory a save took above what the process held before it
// (the peak of the resident set, which each save starts anew).
//
//   bench_workbook [PERSONS] [RUNS]

#include "session/MergeSession.h"
#include "session/ReportFile.h"
#include "demo/Fixtures.h"
#include "Median.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
qint64 statusKilobytes(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The peak of the resident set starts again from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toLocal8Bit());
    const QString db = QDir::toNativeSeparators(dir.filePath(QStringLiteral("data.db")));
    const QString pack = QDir::toNativeSeparators(dir.filePath(QStringLiteral("pack.txt")));
    Fixtures::createLargeDatabase(db, persons);
    Fixtures::writeLargePack(pack, persons);

    ScriptedDialogs dialogs;
    MergeSession session(dialogs);
    dialogs.expectDatabaseFile(db);
    DatabaseChoiceSettings choice;
    choice.backUp = false;
    session.openDatabase(choice);
    dialogs.expectPackFile(pack);
    session.openPackFile();
    session.showMonthsToKeep(0);
    dialogs.expectWarning(Answer::Yes);
    MergeSettings settings;
    settings.dryRun = true;
    if (session.mergePack(settings) != Outcome::Done || !session.reconciliation()) {
        std::fprintf(stderr, "the merge did not go to its end\n");
        return 1;
    }
    const Reconciliation& r = *session.reconciliation();
    qint64 changes = 0;
    for (const Reconciliation::Person& person : r.persons)
        changes += person.changes.size();

    const QString workbook = dir.filePath(QStringLiteral("сверка.xlsx"));
    QList<double> seconds;
    qint64 above = 0;
    for (int run = 1; run <= runs; ++run) {
        QFile::remove(workbook);
        const qint64 before = statusKilobytes("VmRSS");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        ReportFile::save(workbook, r);
        seconds << double(timer.nsecsElapsed()) / 1e9;
        above = std::max(above, statusKilobytes("VmHWM") - before);
        std::printf("run %d: workbook %.2f s\n", run, seconds.last());
    }
    QElapsedTimer timer;
    timer.start();
    ReportFile::save(dir.filePath(QStringLiteral("сверка.csv")), r);
    const double csv = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%d persons, %lld month changes; median of %d runs: workbook %.2f s, %.1f MB, "
                "the save's peak %.0f MB above the %.0f MB held before it; separated values "
                "%.2f s\n",
                persons, static_cast<long long>(changes), runs, median(seconds),
                double(QFileInfo(workbook).size()) / (1024.0 * 1024.0), double(above) / 1024.0,
                double(statusKilobytes("VmRSS")) / 1024.0, csv);
    return 0;
}
