// Speed of the check of a pack file against reading it: writes the large fixture's database and
// pack file (20,000 persons by default, each with twelve month lines and two experience lines)
// into a temporary folder, then, in alternating runs, reads the file as a merge does (lines, the
// kind of each, the fields the merge takes), checks it alone (its numbers fail their check
// digit, and months 1-3 are kept: a finding or two for every record), checks it with the
// database's draft pack, and checks the same persons with numbers that pass and no months kept.
// Prints each run and the medians, and the check's time against the reading's.
//
//   bench_packcheck [PERSONS] [RUNS]

#include "core/Platform.h"
#include "pack/PackFile.h"
#include "pack/PackFormat.h"
#include "pack/PersonalNumber.h"
#include "check/PackChecker.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "Median.h"
#include "PackRead.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// One read of the file as the merge makes it, in the code page the merge would read it in.
qint64 readAsTheMerge(const QString& path)
{
    PackFile pack;
    pack.assign(path, PackFile::codePageFor(path, Platform::ansiCodePage()));
    return readAsTheMerge(pack, true);
}

// The same persons with personal numbers that pass their check digit, as a payroll writes them:
// the check then finds nothing in the records themselves.
void writeCleanPack(const QString& path, int persons)
{
    Fixtures::writeLargePack(path, persons, 1, [](int number) {
        const QString first13 = QStringLiteral("%1A%2PB")
                                    .arg(number, 7, 10, QChar(u'0'))
                                    .arg(number % 1000, 3, 10, QChar(u'0'));
        return first13 + QString::number(*PersonalNumber::checkDigit(first13));
    });
}

template <typename Work> double timed(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir dir;
    const QString db = QDir::toNativeSeparators(dir.filePath(QStringLiteral("data.db")));
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("pack.txt")));
    Fixtures::createLargeDatabase(db, persons);
    Fixtures::writeLargePack(path, persons);
    const QString cleanPath = QDir::toNativeSeparators(dir.filePath(QStringLiteral("clean.txt")));
    writeCleanPack(cleanPath, persons);

    ScriptedDialogs dialogs;
    MergeSession session(dialogs);
    dialogs.expectDatabaseFile(db);
    DatabaseChoiceSettings choice;
    choice.backUp = false;
    session.openDatabase(choice);
    if (session.database().persons.rowCount() != persons) {
        std::fprintf(stderr, "the database did not open\n");
        return 1;
    }

    QList<double> read, alone, withDatabase, clean;
    int findings = 0, findingsWithDatabase = 0, findingsClean = 0;
    qint64 sum = 0;
    for (int run = 1; run <= runs; ++run) {
        read << timed([&] { sum += readAsTheMerge(path); });
        alone << timed([&] {
            ScriptedDialogs none;
            MergeSession fileOnly(none);
            findings = int(fileOnly.checkPackFile(path, 3)->findings.size());
        });
        withDatabase << timed(
            [&] { findingsWithDatabase = int(session.checkPackFile(path, 3)->findings.size()); });
        clean << timed([&] {
            ScriptedDialogs none;
            MergeSession fileOnly(none);
            findingsClean = int(fileOnly.checkPackFile(cleanPath, std::nullopt)->findings.size());
        });
        std::printf("run %d: read %.3f s, check %.3f s, check with the database %.3f s, check of "
                    "numbers that pass, no months kept %.3f s\n",
                    run, read.last(), alone.last(), withDatabase.last(), clean.last());
    }
    const double r = median(read), a = median(alone), w = median(withDatabase), c = median(clean);
    std::printf(
        "%d persons, %.1f MB; medians of %d runs: read %.3f s; check %.3f s (%.2f x the "
        "read, %d findings); with the database %.3f s (+%.3f s, %d findings) (check %lld)\n",
        persons, double(QFileInfo(path).size()) / (1024.0 * 1024.0), runs, r, a, a / r, findings, w,
        w - a, findingsWithDatabase, static_cast<long long>(sum));
    std::printf("numbers that pass, no months kept: check %.3f s (%.2f x the read, %d findings)\n",
                c, c / r, findingsClean);
    return 0;
}
