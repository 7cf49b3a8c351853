// The reconciliation's window: its grids, its keyboard, its place beside the main window, and
// its saving of the report, refusals included.

#include "report/Reconciliation.h"
#include "report/ReconciliationCsv.h"
#include "report/ReconciliationTables.h"
#include "gui/ReconciliationWindow.h"
#include "demo/Fixtures.h"
#include "support/GuardedFiles.h"
#include "support/ReconciliationSample.h"
#include "support/ScriptedDialogs.h"
#include "support/TabWalk.h"
#include "support/WorkbookReader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class TestReconciliation : public QObject
{
    Q_OBJECT
private slots:
    void windowSavesNoReportOverTheMergesFiles_data();
    void windowSavesNoReportOverTheMergesFiles();
    void windowShowsAndFilters();
    void windowKeyboard();
    void windowPlacedBesideTheMainOne();
    void windowSavesBesideThePack();
    void windowTellsWhyItCouldNotSave();
};

// A report never takes the name of a file the user could not get back (support/GuardedFiles.h):
// the window refuses it as the command does, and writes nothing.
void TestReconciliation::windowSavesNoReportOverTheMergesFiles_data()
{
    addReportsOverGuardedFiles();
}

void TestReconciliation::windowSavesNoReportOverTheMergesFiles()
{
    QFETCH(QString, report);
    QFETCH(QString, what);
#ifdef _WIN32
    if (report == "link.db")
        QSKIP("no symbolic links for a user without the right to make them");
#endif
    GuardedFiles merge;
    qputenv("APPDATA", QFile::encodeName(merge.dir.path()));
    Reconciliation merged = sample();
    merged.databasePath = merge.db;
    merged.packPath = merge.pack;
    ScriptedDialogs dialogs;
    ReconciliationWindow window(merged, dialogs);
    const QString path = QDir::toNativeSeparators(merge.dir.filePath(report));
    dialogs.expectWarningBox();
    QVERIFY(!window.saveTo(path));
    QCOMPARE(dialogs.shown.last(),
             QStringLiteral("WarningBox: Сверка: Файл сверки %1 не может быть %2.\nСохраните "
                            "сверку под другим именем.")
                 .arg(path, what));
    QCOMPARE(merge.everyFile(), merge.files);
    QCOMPARE(Fixtures::allRows(merge.db), merge.rows);
}

// The window: the months of one indicator at a time on one screen, the persons filtered by how
// they were found, the months of the one selected, amounts grouped as Russians read them.
void TestReconciliation::windowShowsAndFilters()
{
    ScriptedDialogs dialogs;
    ReconciliationWindow window(sample(), dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Сверка"));
    QVERIFY(!window.isModal());
    auto* tabs = window.findChild<QTabWidget*>("reconciliationTabs");
    QCOMPARE(tabs->tabText(0), QStringLiteral("Итоги по месяцам"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Сотрудники"));
    QVERIFY(window.findChild<QLabel*>("reconciliationHeaderLabel")
                ->text()
                .startsWith(QStringLiteral("ООО \"Ромашка\", рабочая пачка «Годовая, 2019 год»")));

    // The twelve months and the year of the payments first, all in sight; a difference that is
    // not zero is marked, one that rounds to zero is not.
    auto* totals = window.findChild<QTableView*>("monthTotalsView");
    QAbstractItemModel* model = totals->model();
    QCOMPARE(model->rowCount(), 13);
    QCOMPARE(totals->verticalScrollBar()->maximum(), 0);
    using Totals = MonthTotalsTable;
    QVERIFY(totals->isColumnHidden(Totals::Indicator));
    QCOMPARE(model->index(0, Totals::Difference).data().toString(),
             QStringLiteral("1\u202F400,50"));
    QCOMPARE(model->index(0, Totals::Difference).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(model->index(0, Totals::Difference).data(Qt::BackgroundRole).isValid());
    QCOMPARE(model->index(4, Totals::Month).data().toString(), QStringLiteral("5"));
    QVERIFY(!model->index(4, Totals::Difference).data(Qt::BackgroundRole).isValid());
    QVERIFY(model->index(4, Totals::AfterLessPack).data(Qt::BackgroundRole).isValid());
    // Sorting by the difference puts the largest last, by its number.
    totals->sortByColumn(Totals::Difference, Qt::AscendingOrder);
    QCOMPARE(model->index(12, Totals::Difference).data().toString(),
             QStringLiteral("1\u202F400,50"));
    totals->sortByColumn(Totals::Month, Qt::AscendingOrder);
    auto* indicator = window.findChild<QComboBox*>("indicatorChoice");
    QCOMPARE(indicator->count(), AmountCount);
    QCOMPARE(indicator->currentText(), QStringLiteral("Сумма выплат"));
    indicator->setCurrentIndex(6);
    QCOMPARE(model->rowCount(), 13);
    QCOMPARE(model->index(12, Totals::Month).data().toString(), QStringLiteral("Год"));
    QCOMPARE(model->index(12, Totals::InPack).data().toString(), QStringLiteral("497,75"));
    QCOMPARE(model->index(12, Totals::AfterLessPack).data().toString(), QStringLiteral("12,25"));

    auto* persons = window.findChild<QTableView*>("personsView");
    auto* filter = window.findChild<QComboBox*>("foundFilter");
    QCOMPARE(persons->model()->rowCount(), 4); // three records and the one not in the file
    QCOMPARE(persons->model()->columnCount(), int(PersonsTable::ColumnCount));
    QCOMPARE(window.findChild<QLabel*>("untouchedLabel")->text(),
             QStringLiteral("Нет в файле пачки: 1 сотрудник рабочей пачки"));
    // By how the person was found, not by the text shown.
    const int created = filter->findData(int(HowFound::Created));
    QVERIFY(created > 0);
    filter->setCurrentIndex(created);
    QCOMPARE(persons->model()->rowCount(), 1);
    QCOMPARE(persons->model()->index(0, 1).data().toString(),
             QStringLiteral("ООО \"Ромашка\"; филиал"));
    filter->setCurrentIndex(filter->findData(PersonsTable::NotInPack));
    QCOMPARE(persons->model()->rowCount(), 1);
    QCOMPARE(persons->model()->index(0, 0).data().toString(), QStringLiteral("4050681В002РВ7"));
    auto* label = window.findChild<QLabel*>("personLabel");
    QVERIFY2(label->text().contains(QStringLiteral("нет в файле пачки")),
             qPrintable(label->text()));
    filter->setCurrentIndex(0);
    QCOMPARE(persons->model()->rowCount(), 4);

    // The months of the person selected: what each amount was and became, the kept ones greyed.
    persons->setCurrentIndex(persons->model()->index(0, 0));
    QVERIFY2(label->text().contains(QStringLiteral("периодов стажа записано 2 (заменили прежние)")),
             qPrintable(label->text()));
    QAbstractItemModel* months = window.findChild<QTableView*>("personMonthsView")->model();
    QCOMPARE(months->rowCount(), 12);
    QCOMPARE(months->index(0, PersonMonthsTable::FirstAmount).data().toString(),
             QStringLiteral("100,00 → 1\u202F500,50"));
    QVERIFY(months->index(0, PersonMonthsTable::FirstAmount).data(Qt::BackgroundRole).isValid());
    QCOMPARE(months->index(1, PersonMonthsTable::State).data().toString(),
             QStringLiteral("не изменен"));
    QCOMPARE(months->index(3, PersonMonthsTable::State).data().toString(),
             QStringLiteral("сохранен"));
    QVERIFY(months->index(3, PersonMonthsTable::Month).data(Qt::ForegroundRole).isValid());
    QCOMPARE(months->index(5, PersonMonthsTable::State).data().toString(), QString());

    Reconciliation trial = sample();
    trial.trial = true;
    ReconciliationWindow trialWindow(trial, dialogs);
    QVERIFY(trialWindow.windowTitle().contains(QStringLiteral("пробный запуск")));
    // Another merge's reconciliation in the same window.
    window.setReconciliation(trial);
    QCOMPARE(window.windowTitle(), trialWindow.windowTitle());

    // Esc on the open list closes the list alone; then it closes the window, as it closes a
    // dialog.
    QApplication::setActiveWindow(&window);
    filter->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    // As the system delivers it: through the shortcuts first.
    QTest::keyClick(popup->window()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(window.isVisible());
    QTest::keyClick(persons, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// Tab walks the window as the eye reads it and leaves a grid at once; Enter presses the focused
// button.
void TestReconciliation::windowKeyboard()
{
    ScriptedDialogs dialogs;
    ReconciliationWindow window(sample(), dialogs);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* tabs = window.findChild<QTabWidget*>("reconciliationTabs");
    QCOMPARE(tabWalk(tabs->tabBar()),
             (QStringList{"qt_tabwidget_tabbar", "indicatorChoice", "monthTotalsView",
                          "saveReconciliationButton", "closeReconciliationButton"}));
    tabs->setCurrentIndex(1);
    QCOMPARE(tabWalk(tabs->tabBar()),
             (QStringList{"qt_tabwidget_tabbar", "foundFilter", "personsView", "personMonthsView",
                          "saveReconciliationButton", "closeReconciliationButton"}));
    auto* close = window.findChild<QPushButton*>("closeReconciliationButton");
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!window.isVisible());
}

// Beside the main window where the screen has room, to the right first; else over it, within
// the screen.
void TestReconciliation::windowPlacedBesideTheMainOne()
{
    ScriptedDialogs dialogs;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int narrow = screen.width() - 780;
    QVERIFY(narrow > 0);
    struct Case {
        QRect main;
        const char* where;
    };
    for (const auto& [main, where] :
         {Case{{screen.left(), screen.top(), narrow, 300}, "right"},
          Case{{screen.right() + 1 - narrow, screen.top(), narrow, 300}, "left"},
          Case{screen, "over"}}) {
        ReconciliationWindow window(sample(), dialogs);
        window.placeBeside(main);
        const QRect placed = window.geometry();
        QVERIFY2(screen.contains(placed.topLeft()), where);
        QVERIFY2(placed.right() <= screen.right(), where);
        if (QByteArray(where) == "right")
            QVERIFY2(placed.left() > main.right(), where);
        else if (QByteArray(where) == "left")
            QVERIFY2(placed.right() < main.left(), where);
        else
            QVERIFY2(placed.intersects(main), where);
    }
}

void TestReconciliation::windowSavesBesideThePack()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    const QString pack = dir.filePath(QStringLiteral("pack 2019.txt"));
    Reconciliation merged = sample();
    merged.packPath = QDir::toNativeSeparators(pack);
    // A trial run's file is named so: it never takes the place of the real run's.
    Reconciliation trial = merged;
    trial.trial = true;
    QCOMPARE(
        ReconciliationWindow(trial, dialogs).proposedFile(),
        QDir::toNativeSeparators(dir.filePath(QStringLiteral("pack 2019 - пробная сверка.xlsx"))));

    ReconciliationWindow window(merged, dialogs);
    window.show();
    const QString proposed = QDir::toNativeSeparators(
        dir.filePath(QStringLiteral("pack 2019 - сверка.xlsx")));
    QCOMPARE(window.proposedFile(), proposed);

    // A workbook by default; the separated values when the name says so.
    dialogs.expectFileToSave(proposed);
    QTest::mouseClick(window.findChild<QPushButton*>("saveReconciliationButton"), Qt::LeftButton);
    QCOMPARE(dialogs.shown.last(),
             "FileToSave: Сохранить сверку (Книга Excel (*.xlsx);;Текст с разделителями для Excel "
             "(*.csv)) "
                 + proposed);
    QCOMPARE(WorkbookReader(proposed).sheetNames().size(), 4);
    const QString csv = QDir::toNativeSeparators(dir.filePath(QStringLiteral("сверка.csv")));
    dialogs.expectFileToSave(csv);
    QTest::mouseClick(window.findChild<QPushButton*>("saveReconciliationButton"), Qt::LeftButton);
    QCOMPARE(Fixtures::readBytes(csv), ReconciliationCsv::bytes(merged));

    // Cancelled: nothing is written.
    QVERIFY(QFile::remove(proposed));
    dialogs.expectFileToSave(QString());
    QTest::mouseClick(window.findChild<QPushButton*>("saveReconciliationButton"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(proposed));
    QVERIFY(dialogs.scriptDone());
}

void TestReconciliation::windowTellsWhyItCouldNotSave()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ReconciliationWindow window(sample(), dialogs);
    const QString path = dir.filePath(QStringLiteral("нет такой папки/сверка.csv"));
    dialogs.expectWarningBox();
    QVERIFY(!window.saveTo(path));
    const QString text = dialogs.shown.last();
    QVERIFY2(
        text.startsWith(QStringLiteral("WarningBox: Сверка: Не удалось сохранить файл ") + path),
        qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("сохраните еще раз")));
}

QTEST_MAIN(TestReconciliation)
#include "test_reconciliation.moc"
