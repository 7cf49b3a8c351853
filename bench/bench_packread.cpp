// Reading speed of the pack file: writes a pack file of about 200 MB in Windows-1251 into a
// temporary folder, then reads it as a merge does (line by line, the kind of each line, the
// fields the merge takes) and prints the figure in MB/s.
//
//   bench_packread [size in MB, default 200]

#include "core/Platform.h"
#include "pack/PackFile.h"
#include "pack/PackFormat.h"
#include "PackRead.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Builds one record of 14 lines: the person's line, twelve month lines and a closing line. Its
// numbers come from the counter alone, so each run writes the same file; person 1 gets
// 3120380A001PB1.
QByteArray personBlock(int person)
{
    QString text = QStringLiteral("<ПУ-3=И=%1=%2A%3PB1=Иванов-%1=Иван=Иванович=01=\r\n")
                       .arg(person)
                       .arg(3120379 + person)
                       .arg(person % 1000, 3, 10, QChar(u'0'));
    for (int m = 1; m <= 12; ++m)
        text += QStringLiteral("НЧСЛ=%1=1500,%2=0=15,00=420,00=90,00=15,00=510,00=====1=\r\n")
                    .arg(m)
                    .arg(m, 2, 10, QChar(u'0'));
    text += QStringLiteral("СТАЖ=01.01.2019=31.12.2019==ОБЩ=\r\n");
    return QStringEncoder("windows-1251").encode(text);
}

// Returns the size reached, or -1 when the file cannot be opened. Whole chunks are written, so the
// size can pass the one asked for by about 1 MB.
qint64 writePack(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    // The two heading lines start the first chunk, because readAsTheMerge takes them before its
    // loop over the records. When 0 bytes are asked for, the loop never runs, they stay unwritten
    // and the result is 0.
    QByteArray chunk = QStringEncoder("windows-1251")
                           .encode(
                               QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019==\r\nПЛАТЧ=190000001=ООО=\r\n"));
    int person = 0;
    while (file.size() + chunk.size() < bytes) {
        while (chunk.size() < (1 << 20))
            chunk += personBlock(++person);
        file.write(chunk);
        chunk.clear();
    }
    return file.size();
}

// Returns the best of three rates, the run least disturbed by other load. Each run can use the
// same pack because readAsTheMerge rewinds it first.
double measure(PackFile& pack, qint64 size, bool split)
{
    double best = 0;
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const qint64 sum = readAsTheMerge(pack, split);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Binary megabytes, as in main: 200 MB read in 0.5 s gives 400 MB/s.
        const double rate = size / (1024.0 * 1024.0) / seconds;
        best = qMax(best, rate);
        std::printf("%s, run %d: %.1f MB in %.3f s, %.1f MB/s (check %lld)\n",
                    split ? "lines and fields" : "lines only", run, size / (1024.0 * 1024.0),
                    seconds, rate, static_cast<long long>(sum));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pack.txt"));
    const qint64 size = writePack(path, megabytes * 1024 * 1024);
    if (size <= 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    PackFile pack;
    pack.assign(path, Platform::ansiCodePage());
    // The gap between the two figures is the cost of splitting lines into fields.
    const double lines = measure(pack, size, false);
    const double fields = measure(pack, size, true);
    std::printf("best: lines only %.1f MB/s, lines and fields %.1f MB/s\n", lines, fields);
    return 0;
}
