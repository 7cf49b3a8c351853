// The check of the pack file from the main window's link: the findings in their window, as the
// session gives them, filtered, saved and closed, by the mouse and by the keyboard.

#include "check/PackCheck.h"
#include "report/FindingsTable.h"
#include "report/PackCheckCsv.h"
#include "gui/MainWindow.h"
#include "gui/PackCheckWindow.h"
#include "demo/Fixtures.h"
#include "support/PackLines.h"
#include "support/TabWalk.h"
#include "support/WindowControls.h"
#include "support/WindowTest.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace PackLines;

namespace {

// A record whose personal number fails its check digit (the first thirteen give 0).
const QString Petrov = person(QStringLiteral("3120379A001PB5"), QStringLiteral("Петров"),
                              QStringLiteral("Пётр"), QStringLiteral("Петрович"));

// Line 5 holds an amount the merge cannot read, line 6 the record of the wrong check digit.
const QStringList ProblemLines = pack(
    {Ivanov, month(1), month(5, QStringLiteral("12,3,4")), Petrov, month(1)});
constexpr int BadAmountLine = 5;
constexpr int WrongDigitLine = 6;

// The same rows of a check, in the order of its findings.
QStringList checkRows(const PackCheck& check)
{
    QStringList rows;
    for (int f = 0; f < check.findings.size(); ++f) {
        QStringList cells;
        for (int c = 0; c < FindingsTable::ColumnCount; ++c)
            cells << FindingsTable::text(check.findings[f], FindingsTable::Column(c));
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

class TestCheckWindow : public WindowTest
{
    Q_OBJECT
private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void linkShowsWhatTheSessionFinds();
    void filterShowsOneSeverity();
    void savesTheFindingsNeverOverThePack();
    void keyboardWalksAndEscCloses();
    void noPackChosenTellsSo();
    void linkReachedByTab();

private:
    // A pack file of lines written and chosen through "...", as the user chooses it.
    QString choosePack(const QStringList& lines, const QString& name = QStringLiteral("ПУ-3.txt"))
    {
        const QString path = QDir::toNativeSeparators(m_dir->filePath(name));
        Fixtures::writePack(path, lines);
        m_dialogs->expectPackFile(path);
        QTest::mouseClick(WindowControls(*m_form).choosePackButton, Qt::LeftButton);
        return path;
    }
    // The link clicked on its text; the window it opened, or null.
    PackCheckWindow* clickCheckLink()
    {
        auto* link = m_form->findChild<QLabel*>(QStringLiteral("checkPackLink"));
        if (!link)
            return nullptr;
        QTest::mouseClick(link, Qt::LeftButton, {}, {8, link->height() / 2});
        return m_form->packCheckWindow();
    }
    // The window over the problems' pack, the database open and months 1-3 kept.
    PackCheckWindow* checkProblems()
    {
        openDatabase();
        choosePack(ProblemLines);
        WindowControls(*m_form).keepMonthsSlider->setValue(3);
        return clickCheckLink();
    }
};

// The link shows, in a window of its own beside the main one, what the session finds in the
// same file: the unreadable amount one error at its line, the wrong check digit a warning; the
// errors marked, the file's order kept until a title is clicked. It writes nothing, and the next
// check fills the same window.
void TestCheckWindow::linkShowsWhatTheSessionFinds()
{
    const QStringList rowsBefore = Fixtures::allRows(db());
    PackCheckWindow* window = checkProblems();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->isVisible() && !window->isModal() && !window->parentWidget());
    QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(window->windowTitle(), QStringLiteral("Проверка файла пачки — ПУ-3.txt"));

    const std::optional<PackCheck> expected = m_form->session().checkPackFile(
        m_form->session().packPath(), 3);
    QVERIFY(expected);
    auto* grid = window->findChild<QTableView*>(QStringLiteral("findingsGrid"));
    QVERIFY(grid && grid->isVisible());
    QCOMPARE(shownRows(grid->model()), checkRows(*expected));
    QCOMPARE(expected->count(PackFinding::Severity::Error), 1);
    bool warnedOfDigit = false;
    for (const PackFinding& finding : expected->findings) {
        if (finding.severity == PackFinding::Severity::Error)
            QCOMPARE(finding.line, BadAmountLine);
        warnedOfDigit = warnedOfDigit
            || (finding.severity == PackFinding::Severity::Warning
                && finding.line == WrongDigitLine);
    }
    QVERIFY(warnedOfDigit);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("checkCountsLabel"))->text(),
             expected->countsText());
    const QString header = window->findChild<QLabel*>(QStringLiteral("checkHeaderLabel"))->text();
    QVERIFY2(header.contains(m_form->session().packPath()) && header.contains(db()),
             qPrintable(header));
    QCOMPARE(Fixtures::allRows(db()), rowsBefore);
    QVERIFY(!QGuiApplication::overrideCursor());

    // The error's severity marked, the others' cells not; the whole sentence in its tip.
    const QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex severity = model->index(r, FindingsTable::SeverityColumn);
        const bool error = expected->findings[r].severity == PackFinding::Severity::Error;
        QCOMPARE(severity.data(Qt::FontRole).value<QFont>().bold(), error);
        QCOMPARE(severity.data(Qt::BackgroundRole).isValid(),
                 expected->findings[r].severity != PackFinding::Severity::Note);
        QVERIFY(!model->index(r, FindingsTable::Text).data(Qt::BackgroundRole).isValid());
        QCOMPARE(model->index(r, FindingsTable::Text).data(Qt::ToolTipRole).toString(),
                 expected->findings[r].text);
    }

    // A click on the severity's title puts the error first, the rest in the file's order.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      {grid->columnViewportPosition(FindingsTable::SeverityColumn) + 5, 5});
    QCOMPARE(model->index(0, FindingsTable::Line).data().toString(),
             QString::number(BadAmountLine));

    // The next check, of another file, in the same window, in the order of its file again.
    choosePack(Fixtures::demoPackLines(), QStringLiteral("demo.txt"));
    QCOMPARE(clickCheckLink(), window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Проверка файла пачки — demo.txt"));
    const std::optional<PackCheck> demo = m_form->session().checkPackFile(
        m_form->session().packPath(), 3);
    QVERIFY(demo);
    QCOMPARE(shownRows(grid->model()), checkRows(*demo));

    // A check that found nothing says so in place of the grid.
    PackCheck clean;
    clean.packPath = m_form->session().packPath();
    window->setCheck(clean);
    auto* none = window->findChild<QLabel*>(QStringLiteral("noFindingsLabel"));
    QVERIFY(none->isVisible() && !grid->isVisible());
    QCOMPARE(none->text(), QStringLiteral("Замечаний нет"));
}

// Each choice of the list shows the findings of its severity alone, as many as it says; "все"
// shows them all again. Only the severities found are offered.
void TestCheckWindow::filterShowsOneSeverity()
{
    PackCheckWindow* window = checkProblems();
    QVERIFY(window);
    const PackCheck& check = window->check();
    auto* filter = window->findChild<QComboBox*>(QStringLiteral("checkFilterBox"));
    const QAbstractItemModel* model
        = window->findChild<QTableView*>(QStringLiteral("findingsGrid"))->model();
    QCOMPARE(filter->currentText(), QStringLiteral("все (%1)").arg(check.findings.size()));
    QStringList offered;
    for (int i = 1; i < filter->count(); ++i) {
        filter->setCurrentIndex(i);
        const auto severity = PackFinding::Severity(filter->currentData().toInt());
        const QString kind = PackFinding::severityText(severity);
        offered << filter->currentText();
        QVERIFY(check.count(severity) > 0);
        QCOMPARE(model->rowCount(), check.count(severity));
        for (int r = 0; r < model->rowCount(); ++r)
            QCOMPARE(model->index(r, FindingsTable::SeverityColumn).data().toString(), kind);
    }
    QVERIFY2(offered.contains(QStringLiteral("ошибки (1)")), qPrintable(offered.join(u',')));
    QVERIFY2(
        offered.contains(
            QStringLiteral("предупреждения (%1)").arg(check.count(PackFinding::Severity::Warning))),
        qPrintable(offered.join(u',')));
    filter->setCurrentIndex(filter->findText(QStringLiteral("ошибки (1)")));
    QCOMPARE(model->index(0, FindingsTable::Line).data().toString(),
             QString::number(BadAmountLine));
    filter->setCurrentIndex(0);
    QCOMPARE(shownRows(model), checkRows(check));
}

// "Сохранить…" proposes a workbook beside the pack file; a CSV holds the findings; the pack
// file itself is refused, and told, and stays as it was.
void TestCheckWindow::savesTheFindingsNeverOverThePack()
{
    PackCheckWindow* window = checkProblems();
    QVERIFY(window);
    auto* save = window->findChild<QPushButton*>(QStringLiteral("saveCheckButton"));
    const QString csv = QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("проверка.csv")));
    m_dialogs->expectFileToSave(csv);
    QTest::mouseClick(save, Qt::LeftButton);
    const QString proposed = QDir::toNativeSeparators(
        m_dir->filePath(QStringLiteral("ПУ-3 - проверка.xlsx")));
    QCOMPARE(m_dialogs->shown.last(),
             "FileToSave: Сохранить проверку (Книга Excel (*.xlsx);;Текст с разделителями для "
             "Excel (*.csv)) "
                 + proposed);
    const QByteArray written = Fixtures::readBytes(csv);
    QCOMPARE(written, PackCheckCsv::bytes(window->check()));
    // Each sentence a field, its quotes doubled.
    const QString text = QString::fromUtf8(written);
    for (const PackFinding& finding : window->check().findings)
        QVERIFY2(text.contains(QString(finding.text).replace(u'"', QStringLiteral("\"\""))),
                 qPrintable(finding.text));

    const QString pack = m_form->session().packPath();
    const QByteArray packBytes = Fixtures::readBytes(pack);
    m_dialogs->expectFileToSave(pack);
    m_dialogs->expectWarningBox();
    QTest::mouseClick(save, Qt::LeftButton);
    const QString told = m_dialogs->shown.last();
    QVERIFY2(told.startsWith(QStringLiteral("WarningBox: Проверка файла пачки: "))
                 && told.contains(pack)
                 && told.endsWith(QStringLiteral("Сохраните проверку под другим именем.")),
             qPrintable(told));
    QCOMPARE(Fixtures::readBytes(pack), packBytes);
}

// Tab walks the window as the eye reads it and leaves the grid at once; Esc closes it, after
// closing an open list alone.
void TestCheckWindow::keyboardWalksAndEscCloses()
{
    PackCheckWindow* window = checkProblems();
    QVERIFY(window);
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* filter = window->findChild<QComboBox*>(QStringLiteral("checkFilterBox"));
    QCOMPARE(
        tabWalk(filter),
        (QStringList{"checkFilterBox", "findingsGrid", "saveCheckButton", "closeCheckButton"}));

    filter->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QTest::keyClick(popup->window()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(window->isVisible());
    QTest::keyClick(window->findChild<QTableView*>(QStringLiteral("findingsGrid")), Qt::Key_Escape);
    QVERIFY(!window->isVisible());

    // "Закрыть" by Enter, once the link has shown it again.
    QCOMPARE(clickCheckLink(), window);
    QVERIFY(window->isVisible());
    auto* close = window->findChild<QPushButton*>(QStringLiteral("closeCheckButton"));
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!window->isVisible());
}

// With no pack file chosen the link says so and opens nothing, with a database chosen or not.
void TestCheckWindow::noPackChosenTellsSo()
{
    for (const bool withDatabase : {false, true}) {
        if (withDatabase)
            openDatabase();
        m_dialogs->expectNotice();
        QVERIFY(!clickCheckLink());
        QCOMPARE(m_dialogs->shown.last(),
                 QStringLiteral("Notice: Не выбран файл пачки с новыми данными"));
    }
}

// The link lies in free space inside the window at its smallest size, and the keyboard reaches
// it right after the pack file's "..."; Space and Enter open the check.
void TestCheckWindow::linkReachedByTab()
{
    const WindowControls ui(*m_form);
    auto* link = m_form->findChild<QLabel*>(QStringLiteral("checkPackLink"));
    QVERIFY(link && link->isVisible());
    QCOMPARE(m_form->size(), m_form->minimumSize());
    QVERIFY(QRect(QPoint(), m_form->size()).contains(link->geometry()));
    for (const QWidget* other : m_form->findChildren<QWidget*>()) {
        if (other != link && other->parentWidget() == m_form.get() && !other->objectName().isEmpty()
            && other->isVisible())
            QVERIFY2(!link->geometry().intersects(other->geometry()),
                     qPrintable(other->objectName()));
    }

    choosePack(ProblemLines);
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        ui.choosePackButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.choosePackButton, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        QTest::keyClick(link, key);
        PackCheckWindow* window = m_form->packCheckWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->check().count(PackFinding::Severity::Error), 1);
        window->close();
        QApplication::setActiveWindow(m_form.get());
    }
}

QTEST_MAIN(TestCheckWindow)
#include "test_checkwindow.moc"
