// Times the same merge in the window (offscreen, driven through its handlers) and in the
// command, on a generated draft pack: bench_window [PERSONS [RUNS [new]]]
// The case: PERSONS persons of the pack file, all in the draft pack, three months kept,
// periods added; with "new", none of them is in the one-person draft pack and each is created; the
// schema with the child indexes, then without. The two run in turn RUNS times (3 unless given); the
// figures are medians, the ratio taken run by run. The window's merge includes the reconciliation
// it opens; the time to show it is also given alone, and the times to save it as a workbook and
// as separated values.

#include "session/ReportFile.h"
#include "gui/MainWindow.h"
#include "gui/ReconciliationWindow.h"
#include "demo/Fixtures.h"
#include "bench/Median.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wall;
    double cpu;
    double exit = 0; // the window only: "Выход" after the merge, the log saved
    // The window only: the reconciliation of the merge shown in its window, from nothing to
    // painted (the merge opens one itself; this is a second one, timed alone).
    double reconciliation = 0;
    // The window only: the reconciliation saved as a workbook and as separated values, and
    // the workbook's size in bytes.
    double workbook = 0;
    double csv = 0;
    qint64 workbookBytes = 0;
};

Figures mergeInWindow(const QString& db, const QString& pack)
{
    ScriptedDialogs dialogs;
    MainWindow form(&dialogs);
    form.show();
    const WindowControls ui(form);
    dialogs.expectDatabaseFile(db);
    ui.chooseDatabaseButton->click();
    dialogs.expectPackFile(pack);
    ui.choosePackButton->click();
    ui.keepMonthsSlider->setValue(3);
    ui.addExperienceButton->click();
    dialogs.expectInformation(); // the closing summary
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    ui.mergeButton->click();
    Figures figures{timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
    if (const std::optional<Reconciliation>& done = form.session().reconciliation()) {
        timer.restart();
        ReconciliationWindow shown(*done, dialogs);
        shown.show();
        shown.repaint();
        QApplication::processEvents();
        figures.reconciliation = timer.nsecsElapsed() / 1e9;
        const QFileInfo pack(done->packPath);
        const QString workbook = pack.dir().filePath(QStringLiteral("сверка.xlsx"));
        timer.restart();
        if (const QString failed = ReportFile::save(workbook, *done).failure; !failed.isEmpty())
            QTextStream(stderr) << failed << '\n';
        figures.workbook = timer.nsecsElapsed() / 1e9;
        figures.workbookBytes = QFileInfo(workbook).size();
        timer.restart();
        ReportFile::save(pack.dir().filePath(QStringLiteral("сверка.csv")), *done);
        figures.csv = timer.nsecsElapsed() / 1e9;
    }
    timer.restart();
    ui.exitButton->click();
    figures.exit = timer.nsecsElapsed() / 1e9;
    return figures;
}

Figures mergeByCommand(const QString& db, const QString& pack, const QString& appData)
{
    const QString command = QStringLiteral("APPDATA='%1' '%2' --db '%3' --pack '%4'"
                                           " --keep-months 3 --experience add >/dev/null")
                                .arg(appData, QStringLiteral(PU3MERGE_CLI), db, pack);
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer timer;
    timer.start();
    if (std::system(command.toLocal8Bit().constData()) != 0)
        QTextStream(stderr) << "the command failed\n";
    const double wall = timer.nsecsElapsed() / 1e9;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const rusage& u) {
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec
            + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    return {wall, seconds(after) - seconds(before)};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool allNew = argc > 3 && std::strcmp(argv[3], "new") == 0;
    QTextStream out(stdout);
    out << "the same merge of " << persons << (allNew ? " new" : "")
        << " persons (keep 3, add): window offscreen against"
        << " the command, median of " << runs << " runs\n";
    for (const Fixtures::Schema schema : {Fixtures::Schema::Indexed, Fixtures::Schema::Bare}) {
        QTemporaryDir dir;
        qputenv("APPDATA", dir.path().toLocal8Bit());
        QDir(dir.path()).mkdir(QStringLiteral("Quorvine")); // where the log is kept
        const QString pack = dir.filePath(QStringLiteral("pack.txt"));
        // New persons have numbers that the draft pack's one person does not.
        Fixtures::writeLargePack(pack, persons, allNew ? 1000000 : 1);
        const QString db = dir.filePath(QStringLiteral("data.db"));
        QList<double> windowWall, windowCpu, windowExit, commandWall, commandCpu, ratios,
            reconciliation, workbook, csv;
        qint64 workbookBytes = 0;
        for (int run = 0; run < runs; ++run) {
            Fixtures::createLargeDatabase(db, allNew ? 1 : persons, schema);
            const Figures window = mergeInWindow(db, pack);
            Fixtures::createLargeDatabase(db, allNew ? 1 : persons, schema);
            const Figures command = mergeByCommand(db, pack, dir.path());
            windowWall << window.wall;
            windowCpu << window.cpu;
            windowExit << window.exit;
            reconciliation << window.reconciliation;
            workbook << window.workbook;
            csv << window.csv;
            workbookBytes = window.workbookBytes;
            commandWall << command.wall;
            commandCpu << command.cpu;
            ratios << window.wall / command.wall;
        }
        out << (schema == Fixtures::Schema::Bare ? "bare   " : "indexed") << "  window "
            << QString::number(median(windowWall), 'f', 2) << " s (cpu "
            << QString::number(median(windowCpu), 'f', 2) << " s), command "
            << QString::number(median(commandWall), 'f', 2) << " s (cpu "
            << QString::number(median(commandCpu), 'f', 2) << " s), window/command "
            << QString::number(median(ratios), 'f', 2) << "; the window's exit, log saved, "
            << QString::number(median(windowExit), 'f', 2) << " s; the reconciliation shown in "
            << QString::number(median(reconciliation), 'f', 2) << " s; saved as a workbook in "
            << QString::number(median(workbook), 'f', 2) << " s ("
            << QString::number(workbookBytes / 1024) << " KB), as separated values in "
            << QString::number(median(csv), 'f', 2) << " s\n";
        out.flush();
    }
    return 0;
}
