#include "core/Clock.h"
#include "core/Maker.h"
#include "gui/ControlPlaces.h"
#include "gui/ListGrid.h"
#include "gui/MainWindow.h"
#include "gui/QtTranslations.h"
#include "gui/ReconciliationWindow.h"
#include "gui/WindowDialogs.h"
#include "demo/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TabWalk.h"
#include "support/WhenModal.h"
#include "support/WindowControls.h"
#include "support/WindowTest.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>

#include <memory>

#ifndef _WIN32
#include <unistd.h>
#endif

// The real window, offscreen, over a fixture database, with scripted dialogs; the window's
// own message boxes and file dialogs are driven from inside their event loops.
class TestWindow : public WindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startState();
    void shownDataTakesNoInput();
    void controlGeometry_data();
    void controlGeometry();
    void controlPlacesForScripts();
    void keyboardWalksAsTheEyeReads();
    void monthsBox();
    void boxesShowWhatWasChosen();
    void gridsFollowTheLists();
    void gridMovesReachTheLists();
    void mergeWithNothingChosenShowsNotice();
    void mergeTakesNoInputAndLogFollows();
    void failedMergeIsUndoneAndGridsReload();
    void mergeRefusesThePackFileOfTheDatabase_data();
    void mergeRefusesThePackFileOfTheDatabase();
    void trialRunWritesNothingThenRealRunWrites();
    void closeBoxWritesNoLog();
    void helpAndAbout();
    void exitProgram_data();
    void exitProgram();
    void logLinesAsThePaneShowsThem();
    void tripleClickSelectsOneEntry();

    void messageDialogs_data();
    void messageDialogs();
    void lineBreaksInMessages_data();
    void lineBreaksInMessages();
    void databaseDialog();
};

namespace {

QStringList gridRows(ListGrid* grid)
{
    return shownRows(grid->model());
}

QStringList gridTitles(ListGrid* grid)
{
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

QList<int> gridWidths(ListGrid* grid)
{
    QList<int> widths;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        widths << grid->horizontalHeader()->sectionSize(c);
    return widths;
}

// What a modal message box showed, and the button it was closed with.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // visible ones, in order
    QString defaultButton;
    bool centred = false; // in the middle of the screen
};

BoxSeen readBox(QWidget* modal)
{
    BoxSeen seen;
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
        return seen;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
        if (!button->isHidden())
            seen.buttons << button->text();
    }
    if (box->defaultButton())
        seen.defaultButton = box->defaultButton()->text();
    const QPoint offset = box->frameGeometry().center()
        - box->screen()->availableGeometry().center();
    seen.centred = offset.manhattanLength() <= 2;
    return seen;
}

} // namespace

void TestWindow::initTestCase()
{
    // As at program start.
    QApplication::setApplicationName(AppTitle);
    QVERIFY(installQtTranslations());
}

void TestWindow::init()
{
    setUpWindow();
}

void TestWindow::cleanup()
{
    tearDownWindow();
}

void TestWindow::startState()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    QCOMPARE(f.windowTitle(), QStringLiteral("Объединение пачек ПУ-3"));
    // The program's icon, from the resources linked in, for the title bar (16) and the task bar
    // (32), and large for a high-resolution screen.
    for (const int side : {16, 32, 256})
        QCOMPARE(f.windowIcon().pixmap(side).size(), QSize(side, side));
    // It opens at its designed size and cannot be made smaller.
    QCOMPARE(f.size(), QSize(776, 672));
    f.resize(500, 400);
    QCOMPARE(f.size(), QSize(776, 672));

    QCOMPARE(ui.databasePathLabel->text(),
             QStringLiteral("Путь к базе данных программы \"Ввод ДПУ\":"));
    QCOMPARE(ui.packPathLabel->text(), QStringLiteral("Загружемая пачка с данными:"));
    QCOMPARE(ui.keepMonthsLabel->text(), QStringLiteral("Сохранить исходные данные за месяцы:"));
    QCOMPARE(ui.packageGridLabel->text(), QStringLiteral("Рабочие пачки ПУ-3 (выберите нужную):"));
    QCOMPARE(ui.organizationGridLabel->text(), QStringLiteral("Организации (выберите нужную):"));
    QCOMPARE(ui.creditLabel->text(), Maker::CreditLine);
    QCOMPARE(QTextDocumentFragment::fromHtml(ui.aboutLink->text()).toPlainText(),
             QStringLiteral("О программе"));
    QCOMPARE(ui.chooseDatabaseButton->text(), QStringLiteral("..."));
    QCOMPARE(ui.choosePackButton->text(), QStringLiteral("..."));
    QCOMPARE(ui.mergeButton->text(), QStringLiteral("Объединить данные"));
    QCOMPARE(ui.helpButton->text(), QStringLiteral("Справка"));
    QCOMPARE(ui.exitButton->text(), QStringLiteral("Выход"));
    QCOMPARE(ui.saveLogCheck->text(), QStringLiteral("Сохранять журнал работы программы"));
    QCOMPARE(ui.trialRunCheck->text(), QStringLiteral("Пробный запуск (ничего не записывать)"));
    QCOMPARE(gridTitles(ui.organizationGrid), (QStringList{"Организация", "УНП", "УНПФ"}));
    QCOMPARE(gridTitles(ui.packageGrid), (QStringList{"Тип", "Год", "Квартал", "Имя пачки"}));
    QCOMPARE(gridTitles(ui.personGrid),
             (QStringList{"Номер страхования", "Фамилия", "Имя", "Отчество", "Категория",
                          "Дата контр.", "№ контр."}));

    // Nothing chosen yet: empty boxes, grids and log; the choices at their defaults, in the
    // window and in what a merge would take.
    for (QLineEdit* box : {ui.databasePathEdit, ui.packPathEdit, ui.keepMonthsEdit})
        QCOMPARE(box->text(), QString());
    QCOMPARE(ui.logPane->toPlainText(), QString());
    for (ListGrid* grid : {ui.packageGrid, ui.personGrid, ui.organizationGrid})
        QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(ui.keepMonthsSlider->value(), 0);
    QVERIFY(ui.saveLogCheck->isChecked());
    QVERIFY(!ui.trialRunCheck->isChecked());

    // The experience mode: two choices side by side, Replace at start; a click is what the
    // merge takes.
    QCOMPARE(ui.experienceModeGroup->title(), QStringLiteral("Сведения о стаже"));
    const auto radios = ui.experienceModeGroup->findChildren<QRadioButton*>();
    QCOMPARE(radios.size(), 2);
    QCOMPARE(radios[0]->text(), QStringLiteral("Добавлять"));
    QCOMPARE(radios[1]->text(), QStringLiteral("Заменять"));
    QVERIFY(radios[0]->y() == radios[1]->y() && radios[0]->x() < radios[1]->x());
    QVERIFY(radios[1]->isChecked());
    QTest::mouseClick(radios[0], Qt::LeftButton);
    QVERIFY(radios[0]->isChecked() && !radios[1]->isChecked());
    QTest::mouseClick(ui.trialRunCheck, Qt::LeftButton);
    QVERIFY(ui.trialRunCheck->isChecked());
}

// The boxes, the log and the grids show what the tool holds: what the user types or clicks into
// them changes nothing.
void TestWindow::shownDataTakesNoInput()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    openDatabase();
    f.session().workLog().addLine(QStringLiteral("Строка журнала"));
    f.logPaneLines();
    const QString log = ui.logPane->toPlainText();
    const QString path = ui.databasePathEdit->text();
    QVERIFY(!path.isEmpty());

    for (QWidget* control : std::initializer_list<QWidget*>{ui.databasePathEdit, ui.packPathEdit,
                                                            ui.keepMonthsEdit, ui.logPane}) {
        control->setFocus();
        QTest::keyClicks(control, QStringLiteral("abc"));
        QTest::keyClick(control, Qt::Key_Backspace);
        QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(ui.databasePathEdit->text(), path);
    QCOMPARE(ui.packPathEdit->text(), QString());
    QCOMPARE(ui.keepMonthsEdit->text(), QString());
    QCOMPARE(ui.logPane->toPlainText(), log);

    for (ListGrid* grid : {ui.organizationGrid, ui.packageGrid, ui.personGrid}) {
        QVERIFY(grid->model()->rowCount() > 0);
        const QModelIndex cell = grid->model()->index(0, 1);
        const QVariant before = cell.data();
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::keyClicks(grid->viewport(), QStringLiteral("x"));
        QVERIFY(grid->viewport()->findChildren<QLineEdit*>().isEmpty()); // no editor open
        QCOMPARE(cell.data(), before);
    }
}

// Each control follows the window's right and bottom edges as the design anchors it: the
// person grid and the log grow, the buttons and the bottom labels move, the rest stays. At every
// size the controls lie inside the window and none covers another; back at its smallest size,
// each is where it was.
void TestWindow::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("moves"); // by the growth of the window, across and down: 0 or 1
    QTest::addColumn<QSize>("grows");  // as much

    auto row = [](const char* name, QPoint moves, QSize grows) {
        QTest::newRow(name) << QString::fromLatin1(name) << moves << grows;
    };
    for (const char* name :
         {"databasePathLabel", "databasePathEdit", "chooseDatabaseButton", "packPathLabel",
          "packPathEdit", "choosePackButton", "keepMonthsLabel", "keepMonthsSlider",
          "keepMonthsEdit", "experienceModeGroup", "saveLogCheck", "trialRunCheck",
          "organizationGridLabel", "organizationGrid", "packageGridLabel", "packageGrid",
          "checkPackLink"})
        row(name, {0, 0}, {0, 0});
    row("personGrid", {0, 0}, {1, 1});
    row("logPane", {0, 1}, {1, 0});
    for (const char* name : {"mergeButton", "helpButton", "exitButton"})
        row(name, {1, 1}, {0, 0});
    for (const char* name : {"creditLabel", "aboutLink", "restoreLink"})
        row(name, {0, 1}, {0, 0});
}

void TestWindow::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QPoint, moves);
    QFETCH(QSize, grows);
    auto* control = m_form->findChild<QWidget*>(name);
    QVERIFY(control);
    // A label is its place: its width is what its text takes in the system's font, which
    // differs from system to system.
    const auto shown = [](QWidget* w) {
        QRect r = w->geometry();
        if (qobject_cast<QLabel*>(w))
            r.setWidth(1);
        return r;
    };
    const auto checkPlace = [&](const char* when) {
        const QRect rect = shown(control);
        QVERIFY2(control->isVisible() && QRect(QPoint(), m_form->size()).contains(rect),
                 qPrintable(QStringLiteral("%1 is not inside the window %2").arg(name, when)));
        for (QWidget* other : m_form->findChildren<QWidget*>()) {
            if (other == control || other->parentWidget() != control->parentWidget()
                || other->objectName().isEmpty() || !other->isVisible())
                continue;
            // The design lets some neighbours share a pixel or two of their edges.
            const QRect common = rect.intersected(shown(other));
            QVERIFY2(
                common.isEmpty() || qMin(common.width(), common.height()) <= 2,
                qPrintable(QStringLiteral("%1 covers %2 %3").arg(name, other->objectName(), when)));
        }
    };
    checkPlace("at start");
    const QRect start = control->geometry();
    const QSize growth(100, 50);
    m_form->resize(m_form->size() + growth);
    checkPlace("grown");
    QCOMPARE(
        control->geometry(),
        QRect(start.topLeft() + QPoint(moves.x() * growth.width(), moves.y() * growth.height()),
              start.size()
                  + QSize(grows.width() * growth.width(), grows.height() * growth.height())));
    m_form->resize(m_form->minimumSize());
    QCOMPARE(control->geometry(), start);
}

// The places the window writes for the scripts that click it: the middle of each lies on its
// control, for one inside a group too, and a press in the middle of the slider's handle takes
// hold of it without moving it.
void TestWindow::controlPlacesForScripts()
{
    const QString path = m_dir->filePath(QStringLiteral("controls.txt"));
    writeControlPlaces(*m_form, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QHash<QString, QRect> places;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        QVERIFY2(fields.size() == 5 || line.isEmpty(), line.constData());
        if (fields.size() == 5)
            places.insert(
                QString::fromUtf8(fields[0]),
                {fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt()});
    }
    for (const char* name :
         {"chooseDatabaseButton", "choosePackButton", "keepMonthsSlider.handle", "trialRunCheck",
          "mergeButton", "exitButton", "replaceExperienceButton"})
        QVERIFY2(places.contains(QLatin1String(name)), name);
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        const auto* control = m_form->findChild<QWidget*>(place.key().section(u'.', 0, 0));
        const QWidget* hit = m_form->childAt(place.value().center());
        QVERIFY2(control && hit && (hit == control || control->isAncestorOf(hit)),
                 qPrintable(place.key()));
    }
    QSlider* slider = WindowControls(*m_form).keepMonthsSlider;
    const QPoint handle = slider->mapFrom(
        m_form.get(), places.value(QStringLiteral("keepMonthsSlider.handle")).center());
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    QVERIFY(slider->isSliderDown());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle);
    QCOMPARE(slider->value(), 0);
}

// Tab goes as the eye reads, the links included, and leaves a grid at once; the links open by
// the keys of a button.
void TestWindow::keyboardWalksAsTheEyeReads()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    const WindowControls ui(*m_form);
    QCOMPARE(tabWalk(ui.databasePathEdit),
             (QStringList{"databasePathEdit", "chooseDatabaseButton", "organizationGrid",
                          "packageGrid", "personGrid", "packPathEdit", "choosePackButton",
                          "checkPackLink", "keepMonthsSlider", "keepMonthsEdit",
                          "replaceExperienceButton", "saveLogCheck", "trialRunCheck", "mergeButton",
                          "logPane", "aboutLink", "restoreLink", "helpButton", "exitButton"}));

    // No database chosen: the restore says so, by Space and by Enter.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        m_dialogs->expectNotice();
        ui.restoreLink->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.restoreLink, key);
        QVERIFY(m_dialogs->scriptDone());
    }
    bool aboutShown = false;
    whenModal([&](QWidget* modal) {
        aboutShown = modal->objectName() == QStringLiteral("aboutDialog");
        modal->close();
    });
    ui.aboutLink->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui.aboutLink, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(aboutShown);
    // Enter presses the button that has the focus.
    m_dialogs->expectNotice();
    ui.mergeButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui.mergeButton, Qt::Key_Return);
    QVERIFY(m_dialogs->scriptDone());
}

void TestWindow::monthsBox()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    QCOMPARE(ui.keepMonthsEdit->text(), QString());
    ui.keepMonthsSlider->setValue(12);
    QCOMPARE(ui.keepMonthsEdit->text(), QStringLiteral("1-12"));
    QCOMPARE(f.session().monthsText(), QStringLiteral("1-12"));
    ui.keepMonthsSlider->setValue(0);
    QCOMPARE(ui.keepMonthsEdit->text(), QStringLiteral("0"));
    // Arrow keys move it by one, page keys by two.
    QTest::keyClick(ui.keepMonthsSlider, Qt::Key_Right);
    QCOMPARE(ui.keepMonthsEdit->text(), QStringLiteral("1-1"));
    QTest::keyClick(ui.keepMonthsSlider, Qt::Key_PageUp);
    QCOMPARE(ui.keepMonthsSlider->value(), 3);
    QCOMPARE(ui.keepMonthsEdit->text(), QStringLiteral("1-3"));
    QCOMPARE(f.session().monthsText(), QStringLiteral("1-3"));
    // The ends of the scale are twelve months and none.
    QTest::keyClick(ui.keepMonthsSlider, Qt::Key_End);
    QTest::keyClick(ui.keepMonthsSlider, Qt::Key_Right);
    QCOMPARE(ui.keepMonthsEdit->text(), QStringLiteral("1-12"));
    QTest::keyClick(ui.keepMonthsSlider, Qt::Key_Home);
    QTest::keyClick(ui.keepMonthsSlider, Qt::Key_Left);
    QCOMPARE(ui.keepMonthsEdit->text(), QStringLiteral("0"));
    QCOMPARE(f.session().monthsText(), QStringLiteral("0"));
}

namespace {
// Scripted dialogs that note what the database box showed when the database dialog opened.
class BoxWatchingDialogs : public ScriptedDialogs
{
public:
    QLineEdit* databaseBox = nullptr;
    QString databaseBoxAtDialog;

    bool chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                            QString& chosen) override
    {
        databaseBoxAtDialog = databaseBox->text();
        return ScriptedDialogs::chooseDatabaseFile(initialFolder, fileName, chosen);
    }
};
} // namespace

// The path boxes show the database that dpu.cfg names from the moment its choice starts, then
// the file chosen, and the pack file named even when it cannot be opened. The months box stays
// empty until the slider moves, and the merge's first line names the months as the box shows
// them.
void TestWindow::boxesShowWhatWasChosen()
{
    m_form.reset();
    auto* dialogs = new BoxWatchingDialogs;
    m_dialogs.reset(dialogs);
    m_form = std::make_unique<MainWindow>(dialogs);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    dialogs->databaseBox = ui.databasePathEdit;

    const QString configured = m_dir->filePath(QStringLiteral("data.db"));
    Fixtures::writeBytes(m_dir->filePath(QStringLiteral("dpu.cfg")),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dpu><preferences>"
                         "<dpu.datasource.sqliteFilePth>"
                             + configured.toUtf8()
                             + "</dpu.datasource.sqliteFilePth></preferences></dpu>\n");
    dialogs->expectDatabaseFile(QString()); // cancelled
    QTest::mouseClick(ui.chooseDatabaseButton, Qt::LeftButton);
    QCOMPARE(dialogs->databaseBoxAtDialog, configured);
    QCOMPARE(ui.databasePathEdit->text(), configured);
    QCOMPARE(ui.databasePathEdit->cursorPosition(), 0);
    QCOMPARE(f.session().databasePath(), QString());

    const QString other = m_dir->filePath(QStringLiteral("other.db"));
    Fixtures::createDatabase(other);
    dialogs->expectDatabaseFile(other);
    QTest::mouseClick(ui.chooseDatabaseButton, Qt::LeftButton);
    QCOMPARE(dialogs->databaseBoxAtDialog, configured);
    QCOMPARE(ui.databasePathEdit->text(), other);
    QCOMPARE(ui.databasePathEdit->cursorPosition(), 0);

    const QString missing = m_dir->filePath(QStringLiteral("missing.txt"));
    dialogs->expectPackFile(missing);
    dialogs->expectInformation(); // the file could not be opened
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    QCOMPARE(ui.packPathEdit->text(), missing);
    QCOMPARE(ui.packPathEdit->cursorPosition(), 0);
    const QString pack = m_dir->filePath(QStringLiteral("pack.txt"));
    Fixtures::writePack(pack, Fixtures::demoPackLines());
    dialogs->expectPackFile(pack);
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    QCOMPARE(ui.packPathEdit->text(), pack);
    dialogs->expectPackFile(QString()); // cancelled
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    QCOMPARE(ui.packPathEdit->text(), pack);

    const QString start = QStringLiteral("Начало загрузки данных. Исходные данные за месяцы %1"
                                         " будут сохранены");
    QCOMPARE(ui.keepMonthsEdit->text(), QString());
    for (const int keep : {-1, 0}) {
        if (keep >= 0) {
            ui.keepMonthsSlider->setValue(2);
            ui.keepMonthsSlider->setValue(keep);
            QCOMPARE(ui.keepMonthsEdit->text(), QString::number(keep));
        }
        const qsizetype from = f.session().workLog().lines().size();
        dialogs->expectWarning(Answer::Yes);
        dialogs->expectInformation();
        QTest::mouseClick(ui.mergeButton, Qt::LeftButton);
        const QStringList log = f.session().workLog().lines().mid(from);
        QCOMPARE(log.value(0), start.arg(ui.keepMonthsEdit->text()));
    }
}

void TestWindow::gridsFollowTheLists()
{
    openDatabase();
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    const QString db = this->db();
    QCOMPARE(ui.databasePathEdit->text(), db);

    QCOMPARE(gridRows(ui.organizationGrid),
             Fixtures::queryRows(db,
                                 QStringLiteral("select name, ifnull(unp_tax, ''),"
                                                " ifnull(unp_fond, '') from organization")));
    QCOMPARE(
        gridRows(ui.packageGrid),
        Fixtures::queryRows(db,
                            QStringLiteral("select type, year, quarter, alias from package"
                                           " where organization_id = 1 and"
                                           " package_type = 'THIRD_PU' and status = 'DRAFT'")));
    QCOMPARE(gridRows(ui.personGrid),
             Fixtures::queryRows(db,
                                 QStringLiteral("select insurance_number, last_name,"
                                                " first_name, middle_name, category_code,"
                                                " ifnull(order_date, ''), ifnull(order_number, '')"
                                                " from third_pu where package_id = 1")));
    // Each column as it was made, or wider where its title or a text needs it: nothing is cut,
    // whatever the font. The reloads keep the widths.
    const auto fitted = [](ListGrid* grid, const QList<int>& least) {
        const QList<int> widths = gridWidths(grid);
        for (int c = 0; c < least.size(); ++c) {
            QVERIFY(widths[c] >= least[c]);
            QVERIFY(widths[c] >= grid->horizontalHeader()->sectionSizeHint(c));
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QModelIndex cell = grid->model()->index(row, c);
                QVERIFY2(widths[c] >= grid->sizeHintForIndex(cell).width(),
                         qPrintable(cell.data().toString()));
            }
        }
    };
    fitted(ui.organizationGrid, {165, 70, 70});
    fitted(ui.packageGrid, {80, 50, 70, 105});
    fitted(ui.personGrid, {140, 160, 80, 80, 78, 80});
    const QList<int> widths = gridWidths(ui.organizationGrid);

    // A move of the list moves its grid and reloads the grids below.
    QCOMPARE(ui.organizationGrid->currentIndex().row(), 0);
    f.session().chooseOrganization(ListMove::to(1));
    QCOMPARE(ui.organizationGrid->currentIndex().row(), 1);
    QCOMPARE(gridRows(ui.packageGrid), QStringList{QStringLiteral("ИСХД|2019|4|Василёк")});
    QCOMPARE(ui.packageGrid->currentIndex().row(), 0);
    QCOMPARE(gridRows(ui.personGrid).size(), 1);
    QCOMPARE(gridWidths(ui.organizationGrid), widths);
}

void TestWindow::gridMovesReachTheLists()
{
    openDatabase();
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    const DbList& organizations = f.session().database().organizations;
    const DbList& packs = f.session().database().packages;

    // A click on a row.
    ListGrid* grid = ui.organizationGrid;
    const QModelIndex third = grid->model()->index(2, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
    QCOMPARE(organizations.currentRow(), 2);
    QCOMPARE(gridRows(ui.packageGrid), QStringList{QStringLiteral("ИСХД|2019|4|Лютик")});

    // The arrows, the page keys and the wheel.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(organizations.currentRow(), 1);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QCOMPARE(organizations.currentRow(), 3);
    QCOMPARE(grid->currentIndex().row(), 3);
    QWheelEvent up(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &up);
    QCOMPARE(organizations.currentRow(), 2);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(organizations.currentRow(), 3);
    QCOMPARE(packs.rowCount(), 0);

    // The down arrow on the last organisation reloads its packs once, not at every press.
    QSignalSpy reloads(&packs, &DbList::reset);
    QTest::keyClick(grid, Qt::Key_Down);
    QVERIFY(reloads.count() > 0);
    const auto afterFirst = reloads.count();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(reloads.count(), afterFirst);
    QCOMPARE(organizations.currentRow(), 3);

    // The packs grid moves the persons.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(organizations.currentRow(), 0);
    QCOMPARE(gridRows(ui.personGrid).size(), 3);
    QTest::keyClick(ui.packageGrid, Qt::Key_Down);
    QCOMPARE(packs.currentRow(), 1);
    QCOMPARE(gridRows(ui.personGrid), QStringList());
}

void TestWindow::mergeWithNothingChosenShowsNotice()
{
    m_dialogs->expectNotice();
    QTest::mouseClick(WindowControls(*m_form).mergeButton, Qt::LeftButton);
    QCOMPARE(m_dialogs->shown,
             QStringList{
                 QStringLiteral("Notice: Не выбран файл программы ВводДПУ с исходными данными")});

    // Enter on the focused button presses it too.
    m_dialogs->expectNotice();
    WindowControls(*m_form).mergeButton->setFocus();
    QTest::keyClick(WindowControls(*m_form).mergeButton, Qt::Key_Return);
    QCOMPARE(m_dialogs->shown.size(), 2);
}

void TestWindow::mergeTakesNoInputAndLogFollows()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    openDatabase();
    const QString pack = m_dir->filePath(QStringLiteral("pack.txt"));
    Fixtures::writePack(pack, Fixtures::demoPackLines());
    m_dialogs->expectPackFile(pack);
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    ui.keepMonthsSlider->setValue(3);

    // Clicks on the window while the merge runs (the window is painted meanwhile) are dropped,
    // not run during the merge nor after it.
    auto postClick = [](QWidget* target) {
        const QPointF at = QRectF(target->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                target,
                new QMouseEvent(type, at, target->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        }
    };
    int reports = 0;
    connect(&f.session(), &MergeSession::mergeProgress, this, [&] {
        if (reports++ == 0)
            postClick(ui.helpButton);
    });
    // The end of the merge is told in a box with the summary's figures.
    m_dialogs->expectInformation();
    QTest::mouseClick(ui.mergeButton, Qt::LeftButton);
    QVERIFY(reports > 0);
    QCOMPARE(m_dialogs->shown.last(),
             QStringLiteral("Information: Объединение завершено\n\n"
                            "Итого: записей о сотрудниках прочитано 4, из них пропущено не"
                            " исходящих 1\n"
                            "Итого: сотрудников найдено по личному номеру 2 (из них после замены"
                            " букв на латинские 1), найдено по ФИО 0, создано 1\n"
                            "Итого: строк начислений записано 13, оставлено за сохраняемые месяцы"
                            " 3, периодов стажа записано 2"));
    QCoreApplication::processEvents();
    QCOMPARE(m_dialogs->shellOpened, QStringList());

    const QStringList log = f.session().workLog().lines();
    QVERIFY(log.contains(QStringLiteral("Новый сотрудник добавлен")));
    QCOMPARE(ui.logPane->toPlainText(), log.join(u'\n'));
    QScrollBar* bar = ui.logPane->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Afterwards the window takes input again.
    QTest::mouseClick(ui.helpButton, Qt::LeftButton);
    QCOMPARE(m_dialogs->shellOpened.size(), 1);
}

void TestWindow::failedMergeIsUndoneAndGridsReload()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    openDatabase();
    // The last record creates a person and then fails on its last amount.
    QStringList lines = Fixtures::demoPackLines();
    lines << QStringLiteral("НЧСЛ=4=1,2,3=0=0=0=0=0=0=====1=");
    const QString pack = m_dir->filePath(QStringLiteral("pack.txt"));
    Fixtures::writePack(pack, lines);
    m_dialogs->expectPackFile(pack);
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    ui.keepMonthsSlider->setValue(3);
    const QStringList persons = gridRows(ui.personGrid);
    QCOMPARE(persons.size(), 3);

    BoxSeen box;
    whenModal([&box](QWidget* modal) {
        box = readBox(modal);
        modal->close();
    });
    QTest::mouseClick(ui.mergeButton, Qt::LeftButton);
    QCOMPARE(box.caption, AppTitle);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text,
             QStringLiteral("Строка %1 файла пачки (сотрудник 8030387F006PB5 Новиков Олег"
                            " Игоревич): сумма \"1,2,3\" не является числом.")
                 .arg(lines.size()));
    QCOMPARE(f.session().workLog().lines().last(),
             QStringLiteral("Изменения этого объединения отменены, база данных не изменилась"));
    QVERIFY(ui.logPane->toPlainText().endsWith(f.session().workLog().lines().last()));
    // The grid shows what the file holds: the person created by the merge is gone again.
    QCOMPARE(gridRows(ui.personGrid), persons);
}

// The database, or its backup, chosen as the pack file: the merge stops before its checks and
// says what the file is, instead of reading it as a pack.
void TestWindow::mergeRefusesThePackFileOfTheDatabase_data()
{
    QTest::addColumn<QString>("packPath"); // in the database's folder; empty: its backup
    QTest::addColumn<QString>("what");

#ifndef _WIN32
    // (Windows opens no pack file shared for reading only while the database may be written.)
    QTest::newRow("the database") << QStringLiteral("data.db")
                                  << QStringLiteral("файлом базы данных");
    QTest::newRow("a hard link to the database")
        << QStringLiteral("hard.db") << QStringLiteral("файлом базы данных");
#endif
    QTest::newRow("the backup made when the database was chosen")
        << QString() << QStringLiteral("резервной копией базы данных");
}

void TestWindow::mergeRefusesThePackFileOfTheDatabase()
{
    QFETCH(QString, packPath);
    QFETCH(QString, what);

    MainWindow& f = *m_form;
    const WindowControls ui(f);
#ifndef _WIN32
    // Before the choice: a new link changes the file's state, which the merge would take for
    // another program's change.
    QCOMPARE(::link(QFile::encodeName(db()).constData(),
                    QFile::encodeName(m_dir->filePath(QStringLiteral("hard.db"))).constData()),
             0);
#endif
    openDatabase();
    QVERIFY(!f.session().backupPath().isEmpty());
    const QString pack = packPath.isEmpty() ? f.session().backupPath()
                                            : QDir::toNativeSeparators(m_dir->filePath(packPath));
    m_dialogs->expectPackFile(pack);
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    ui.keepMonthsSlider->setValue(3);
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
    const QByteArray database = Fixtures::readBytes(db());

    m_dialogs->expectNotice();
    QTest::mouseClick(ui.mergeButton, Qt::LeftButton);
    const QString text = QStringLiteral("Файл пачки %1 не может быть %2. Выберите файл пачки ПУ-3 "
                                        "с новыми данными")
                             .arg(pack, what);
    QCOMPARE(m_dialogs->shown.last(), QStringLiteral("Notice: ") + text);
    QCOMPARE(f.session().workLog().lines().last(), text);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), files);
    QVERIFY(Fixtures::readBytes(db()) == database);
}

// A trial run in the window asks, logs and sums up as the real run does, and leaves the file
// as it was; the backup still comes with the choice of the database, before any merge.
void TestWindow::trialRunWritesNothingThenRealRunWrites()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    const QString db = m_dir->filePath(QStringLiteral("data.db"));
    const QByteArray before = Fixtures::readBytes(db);
    QVERIFY(!before.isEmpty());
    const QStringList rowsBefore = Fixtures::allRows(db);

    QTest::mouseClick(ui.trialRunCheck, Qt::LeftButton);
    QVERIFY(ui.trialRunCheck->isChecked());
    QCOMPARE(ui.mergeButton->text(), QStringLiteral("Пробный запуск"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Объединение пачек ПУ-3 — пробный запуск"));

    openDatabase();
    const QString backup = f.session().backupPath();
    QVERIFY(!backup.isEmpty());
    QVERIFY(f.session().workLog().lines().contains(QStringLiteral("Создана резервная копия ")
                                                   + backup));
    QCOMPARE(Fixtures::allRows(backup), rowsBefore);

    const QString pack = m_dir->filePath(QStringLiteral("pack.txt"));
    Fixtures::writePack(pack, Fixtures::demoPackLines());
    m_dialogs->expectPackFile(pack);
    QTest::mouseClick(ui.choosePackButton, Qt::LeftButton);
    const QStringList persons = gridRows(ui.personGrid);
    QCOMPARE(persons.size(), 3);

    // No months kept: the warning is asked in both runs, and answered Yes. After the closing
    // box, the reconciliation comes up in a window of its own, beside the main one: one window,
    // which the next merge fills anew.
    QList<QPointer<ReconciliationWindow>> reconciliations;
    const auto run = [&](QStringList& log, QStringList& boxes) {
        const qsizetype logFrom = f.session().workLog().lines().size();
        const qsizetype boxesFrom = m_dialogs->shown.size();
        m_dialogs->expectWarning(Answer::Yes);
        m_dialogs->expectInformation();
        QTest::mouseClick(ui.mergeButton, Qt::LeftButton);
        log = f.session().workLog().lines().mid(logFrom);
        boxes = m_dialogs->shown.mid(boxesFrom);
        QCOMPARE(boxes.size(), 2);
        ReconciliationWindow* shown = f.reconciliationWindow();
        QVERIFY(shown);
        reconciliations << shown;
        QVERIFY(shown->isVisible() && shown->isWindow());
        // Not kept above the main window: a window without a parent.
        QVERIFY(!shown->parentWidget() && !shown->windowHandle()->transientParent());
        QVERIFY(!shown->isModal() && !QApplication::activeModalWidget());
    };
    QStringList trialLog, trialBoxes;
    run(trialLog, trialBoxes);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(reconciliations[0]->windowTitle(),
             QStringLiteral("Сверка — пробный запуск: в базу данных ничего не записано"));
    QCOMPARE(reconciliations[0]->reconciliation().count(HowFound::Created), 1);
    QVERIFY(Fixtures::readBytes(db) == before);
    QCOMPARE(gridRows(ui.personGrid), persons);
    QCOMPARE(ui.logPane->toPlainText(), f.session().workLog().lines().join(u'\n'));

    QTest::mouseClick(ui.trialRunCheck, Qt::LeftButton);
    QCOMPARE(ui.mergeButton->text(), QStringLiteral("Объединить данные"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Объединение пачек ПУ-3"));
    QStringList realLog, realBoxes;
    run(realLog, realBoxes);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(Fixtures::readBytes(db) != before);
    QCOMPARE(gridRows(ui.personGrid).size(), 4);

    QVERIFY(realLog.contains(QStringLiteral("Новый сотрудник добавлен")));
    QCOMPARE(trialLog,
             realLog + QStringList{QStringLiteral("Пробный запуск: изменения не сохранены")});
    QCOMPARE(trialBoxes.first(), realBoxes.first());
    const QString summary = QStringLiteral(
        "Итого: записей о сотрудниках прочитано 4, из них пропущено не исходящих 1\n"
        "Итого: сотрудников найдено по личному номеру 2 (из них после замены букв на латинские"
        " 1), найдено по ФИО 0, создано 1\n"
        "Итого: строк начислений записано 16, оставлено за сохраняемые месяцы 0, периодов стажа"
        " записано 2");
    QCOMPARE(trialBoxes.last(),
             QStringLiteral("Information: Пробный запуск завершен: изменения не сохранены\n\n")
                 + summary);
    QCOMPARE(realBoxes.last(), QStringLiteral("Information: Объединение завершено\n\n") + summary);
    QCOMPARE(reconciliations[1], reconciliations[0]);
    QCOMPARE(reconciliations[1]->windowTitle(), QStringLiteral("Сверка"));
    QVERIFY(reconciliations[1]->reconciliation().madeAt.isValid());
    // Closed, it opens again by the link, as it was; the main one stays.
    auto* link = f.findChild<QLabel*>("reconciliationLink");
    QVERIFY(link->isVisible());
    QTest::mouseClick(reconciliations[1]->findChild<QPushButton*>("closeReconciliationButton"),
                      Qt::LeftButton);
    QVERIFY(!reconciliations[1]->isVisible());
    QVERIFY(f.isVisible());
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    QVERIFY(reconciliations[1]->isVisible());
    QCOMPARE(reconciliations[1]->windowTitle(), QStringLiteral("Сверка"));
    // The database chosen again: the merge is of the past, and its window goes with its link.
    openDatabase();
    QVERIFY(!reconciliations[1]);
    QVERIFY(!f.reconciliationWindow());
    QVERIFY(!link->isVisible());
}

void TestWindow::closeBoxWritesNoLog()
{
    QVERIFY(WindowControls(*m_form).saveLogCheck->isChecked());
    m_form->session().workLog().addLine(QStringLiteral("строка"));
    QVERIFY(m_form->close());
    QVERIFY(!QFileInfo::exists(logPath()));
}

void TestWindow::helpAndAbout()
{
    QTest::mouseClick(WindowControls(*m_form).helpButton, Qt::LeftButton);
    QCOMPARE(
        m_dialogs->shellOpened,
        QStringList{QDir::toNativeSeparators(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help.doc")))});
    QCOMPARE(WindowControls(*m_form).logPane->toPlainText(), QString()); // nothing logged

    // The link beside the credit opens "О программе": the version, the licence and the notices
    // of the libraries, and no address on the web.
    QString summary, licence, notices;
    whenModal([&](QWidget* modal) {
        if (auto* label = modal->findChild<QLabel*>(QStringLiteral("aboutSummary")))
            summary = label->text();
        if (auto* text = modal->findChild<QPlainTextEdit*>(QStringLiteral("licenceText")))
            licence = text->toPlainText();
        if (auto* text = modal->findChild<QPlainTextEdit*>(QStringLiteral("noticesText")))
            notices = text->toPlainText();
        modal->close();
    });
    QLabel* link = WindowControls(*m_form).aboutLink;
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QVERIFY2(summary.contains(QStringLiteral("версия " PU3MERGE_TEST_VERSION)),
             qPrintable(summary));
    QVERIFY(licence.startsWith(
        QStringLiteral("MIT License\n\nCopyright (c) 2026 pu3merge developers")));
    QVERIFY2(notices.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())),
             qPrintable(notices));
    QCOMPARE(m_dialogs->shellOpened.size(), 1);

    // No program opens .doc files (a PC without Word or WordPad's association): the user is
    // told where the help lies, in a box and in the log, instead of nothing happening. The
    // test program has no help beside it.
    m_dialogs->shellOpens = false;
    m_dialogs->expectInformation();
    QTest::mouseClick(WindowControls(*m_form).helpButton, Qt::LeftButton);
    const QString missing = QStringLiteral("Не найден файл справки ")
        + m_dialogs->shellOpened.last();
    QCOMPARE(m_dialogs->shown.last(), QStringLiteral("Information: ") + missing);
    QCOMPARE(m_form->session().workLog().lines(), QStringList{missing});

    // Beside the test program for a moment.
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath("help.doc");
    QVERIFY(!QFileInfo::exists(help));
    Fixtures::writeBytes(help, "help");
    const auto removeHelp = qScopeGuard([&help] { QFile::remove(help); });
    m_dialogs->expectInformation();
    QTest::mouseClick(WindowControls(*m_form).helpButton, Qt::LeftButton);
    QVERIFY(m_dialogs->shown.last().startsWith(
        QStringLiteral("Information: Не удалось открыть справку: нет программы, которая открывает "
                       "файлы .doc (Word, WordPad, LibreOffice). Файл справки: ")));
}

void TestWindow::exitProgram_data()
{
    QTest::addColumn<bool>("keepLog");
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("failurePrefix"); // empty: no failure box

    QTest::newRow("box checked: the log is appended") << true << true << true << QString();
    QTest::newRow("box unchecked: the file is left alone") << false << true << false << QString();
#ifdef Q_OS_WIN
    // The installer makes the folder; the program never does.
    QTest::newRow("folder missing: failure shown, window closed")
        << true << false << false << QStringLiteral("Не удалось создать файл журнала работы");
#else
    // No package can make it in every home: the program makes it where it writes the log.
    QTest::newRow("folder missing: made, the log written") << true << false << true << QString();
#endif
}

// The log file takes the pane's display lines; entries of every width, narrow and wide letters,
// tabs and repeats, must break exactly where the pane's own layout breaks them.
void TestWindow::logLinesAsThePaneShowsThem()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    QStringList entries;
    const QStringList letters = {QStringLiteral("i"),
                                 QStringLiteral("Ш"),
                                 QStringLiteral("W"),
                                 QStringLiteral("a b "),
                                 QStringLiteral("Сотрудник: 0000001A001PB1 "),
                                 QStringLiteral("x\ty")};
    for (const QString& letter : letters) {
        for (const int length : {0, 1, 10, 30, 45, 50, 55, 60, 65, 70, 80, 100, 150, 400}) {
            QString entry;
            while (entry.size() < length)
                entry += letter;
            entries << entry.left(length) << entry.left(length); // each twice: a repeat
        }
    }
    // In two batches, the first ending within a block of the pane: the second goes on in it.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        f.session().workLog().addLine(entries[i]);
        if (i == 12)
            f.logPaneLines();
    }

    const QStringList shown = f.logPaneLines();

    // Every block laid out by the pane's layout, as it paints them; a block holds several
    // entries, and the separator that ends one is no part of the line it ends.
    QStringList expected;
    QTextDocument* document = ui.logPane->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        QVERIFY(layout && layout->lineCount() > 0);
        for (int i = 0; i < layout->lineCount(); ++i) {
            QString line = block.text().mid(layout->lineAt(i).textStart(),
                                            layout->lineAt(i).textLength());
            if (line.endsWith(QChar::LineSeparator))
                line.chop(1);
            expected << line;
        }
    }
    QVERIFY(document->blockCount() < entries.size());
    QVERIFY(expected.size() > entries.size()); // some entries did wrap
    QCOMPARE(shown, expected);

    // The pane gives the entries back as lines, whole or selected and copied.
    QCOMPARE(ui.logPane->toPlainText(), entries.join(u'\n'));
    ui.logPane->selectAll();
    ui.logPane->copy();
    QCOMPARE(QApplication::clipboard()->text(), entries.join(u'\n'));
}

// Several entries share a block of the pane's document; a triple click still selects the one
// under the mouse, as it selects a paragraph of any other text.
void TestWindow::tripleClickSelectsOneEntry()
{
    MainWindow& f = *m_form;
    const WindowControls ui(f);
    QStringList entries;
    for (int i = 1; i <= 20; ++i)
        entries << QStringLiteral("Запись номер %1").arg(i);
    for (const QString& entry : std::as_const(entries))
        f.session().workLog().addLine(entry);
    f.logPaneLines(); // the pane takes them
    QPlainTextEdit* pane = ui.logPane;
    QVERIFY(pane->document()->blockCount() < entries.size());

    for (const int index : {0, 9, 15, 19}) {
        const qsizetype at = pane->toPlainText().indexOf(entries[index] + (index < 19 ? "\n" : ""));
        QVERIFY(at >= 0);
        QTextCursor cursor(pane->document());
        cursor.setPosition(int(at) + 3);
        pane->setTextCursor(cursor);
        pane->ensureCursorVisible();
        const QPoint point = pane->cursorRect(cursor).center();
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(pane->textCursor().selectedText(), entries[index]);
    }
}

void TestWindow::exitProgram()
{
    QFETCH(bool, keepLog);
    QFETCH(bool, folderThere);
    QFETCH(bool, written);
    QFETCH(QString, failurePrefix);

    MainWindow& f = *m_form;

    const WindowControls ui(f);
    openDatabase();
    // An entry wider than the pane goes to the file as the lines the pane shows.
    const QString wide = QStringLiteral("Длинная строка журнала ").repeated(12).trimmed();
    f.session().workLog().addLine(wide);
    f.session().workLog().addLine(QStringLiteral("Последняя строка"));
    const QStringList entries = f.session().workLog().lines();
    const QStringList shownLines = f.logPaneLines();
    QVERIFY(shownLines.size() >= entries.size() + 2);
    QCOMPARE(shownLines.join(QString()), entries.join(QString()));
    QVERIFY(shownLines.contains(QStringLiteral("Последняя строка")));

    const QByteArray before = "old log\r\n";
    if (folderThere)
        Fixtures::writeBytes(logPath(), before);
    else
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("Quorvine"))).removeRecursively());
    ui.saveLogCheck->setChecked(keepLog);
    // Saving takes a while after a large merge: the pointer shows it, and only meanwhile. The
    // clock is read as the log is written.
    Qt::CursorShape cursorWhileSaving = Qt::ArrowCursor;
    Clock::setNow([&cursorWhileSaving] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            cursorWhileSaving = cursor->shape();
        return QDateTime(QDate(2019, 5, 28), QTime(0, 0));
    });

    BoxSeen box;
    bool boxShown = false;
    if (!failurePrefix.isEmpty()) {
        whenModal([&](QWidget* modal) {
            box = readBox(modal);
            boxShown = true;
            modal->close();
        });
    }
    QTest::mouseClick(ui.exitButton, Qt::LeftButton);
    if (written)
        QCOMPARE(cursorWhileSaving, Qt::WaitCursor);
    QVERIFY(!QGuiApplication::overrideCursor());

    QVERIFY(!f.isVisible());
    QVERIFY(!f.session().database().organizations.isOpen());
    QVERIFY(!f.session().database().packages.isOpen());
    QVERIFY(!f.session().database().persons.isOpen());
    QCOMPARE(boxShown, !failurePrefix.isEmpty());
    if (boxShown) {
        QCOMPARE(box.caption, AppTitle);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY2(box.text.startsWith(failurePrefix), qPrintable(box.text));
        QVERIFY(box.text.endsWith(u'.'));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("Quorvine"))));
    }
    if (!folderThere && !written)
        return;
    QFile file(logPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (!written) {
        QCOMPARE(after, before);
        return;
    }
    const QStringList lines = Fixtures::fromCp1251(after).split(QStringLiteral("\r\n"));
    const QStringList expected = QStringList{QStringLiteral("old log"), QString(),
                                             QStringLiteral("-------------------"),
                                             QLocale::system().toString(QDate(2019, 5, 28),
                                                                        QLocale::ShortFormat),
                                             QStringLiteral("-------------------")}
        + shownLines + QStringList{QString()};
    // A log made anew has no old lines before the run's own.
    QCOMPARE(lines, folderThere ? expected : expected.mid(2));
}

void TestWindow::messageDialogs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("press"); // a button's text, or "close" for the close box
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");

    const QStringList yesNo{QStringLiteral("&Yes"), QStringLiteral("&No")};
    const QStringList ok{QStringLiteral("OK")};
    auto row = [](const char* name, const QString& kind, const QString& press,
                  const QString& caption, QMessageBox::Icon icon, const QStringList& buttons,
                  Answer answer) {
        QTest::newRow(name) << kind << press << caption << int(icon) << buttons << int(answer);
    };
    const QString information = QStringLiteral("information"), notice = QStringLiteral("notice"),
                  warning = QStringLiteral("warning"), confirm = QStringLiteral("confirm");
    const QString OK = QStringLiteral("OK"), Yes = QStringLiteral("&Yes"),
                  No = QStringLiteral("&No"), close = QStringLiteral("close");
    row("information", information, OK, QStringLiteral("Information"), QMessageBox::Information, ok,
        Answer::None);
    row("notice", notice, OK, AppTitle, QMessageBox::NoIcon, ok, Answer::None);
    row("warning, yes", warning, Yes, QStringLiteral("Warning"), QMessageBox::Warning, yesNo,
        Answer::Yes);
    row("warning, no", warning, No, QStringLiteral("Warning"), QMessageBox::Warning, yesNo,
        Answer::No);
    row("warning, closed", warning, close, QStringLiteral("Warning"), QMessageBox::Warning, yesNo,
        Answer::None);
    row("confirm, yes", confirm, Yes, QStringLiteral("Confirm"), QMessageBox::Question, yesNo,
        Answer::Yes);
    row("confirm, closed", confirm, close, QStringLiteral("Confirm"), QMessageBox::Question, yesNo,
        Answer::None);
}

void TestWindow::messageDialogs()
{
    QFETCH(QString, kind);
    QFETCH(QString, press);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, answer);

    WindowDialogs dialogs(m_form.get());
    BoxSeen seen;
    whenModal([&](QWidget* modal) {
        seen = readBox(modal);
        if (press == QStringLiteral("close")) {
            modal->close();
            return;
        }
        for (QAbstractButton* button : static_cast<QMessageBox*>(modal)->buttons()) {
            if (button->text() == press)
                button->click();
        }
    });
    const QString text = QStringLiteral("Текст сообщения");
    Answer result = Answer::None;
    if (kind == QStringLiteral("information"))
        dialogs.showInformation(text);
    else if (kind == QStringLiteral("notice"))
        dialogs.showNotice(text);
    else if (kind == QStringLiteral("warning"))
        result = dialogs.askWarning(text);
    else
        result = dialogs.askConfirmation(text);

    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.text, text);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.defaultButton, buttons.first());
    QVERIFY(seen.centred);
    QCOMPARE(int(result), answer);
}

// Each line break of a message is one break in its box, whatever characters make it; the
// question about a person found by name breaks its lines with lone CRs, the months warning with
// LF CR.
void TestWindow::lineBreaksInMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR") << "Ищем\rНайден\rЭто правильная запись?"
                        << "Ищем\nНайден\nЭто правильная запись?";
    QTest::newRow("LF") << "Ищем\nНайден"
                        << "Ищем\nНайден";
    QTest::newRow("CR LF") << "Ищем\r\nНайден"
                           << "Ищем\nНайден";
    QTest::newRow("LF CR") << "Вы не указали месяцы.\n\rВсе данные"
                           << "Вы не указали месяцы.\nВсе данные";
    QTest::newRow("two breaks") << "Ищем\r\n\r\nНайден"
                                << "Ищем\n\nНайден";
}

void TestWindow::lineBreaksInMessages()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    WindowDialogs dialogs(m_form.get());
    for (const bool question : {true, false}) {
        BoxSeen seen;
        whenModal([&](QWidget* modal) {
            seen = readBox(modal);
            modal->close();
        });
        if (question)
            dialogs.askConfirmation(text);
        else
            dialogs.showInformation(text);
        QCOMPARE(seen.text, shown);
    }
}

void TestWindow::databaseDialog()
{
    // The proposed folder and name, the one filter, a title in Russian, and a typed name that
    // does not exist taken with the default extension.
    WindowDialogs dialogs(m_form.get());
    QStringList filters;
    QString proposed;
    QString title;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        filters = dialog->nameFilters();
        proposed = dialog->selectedFiles().value(0);
        title = dialog->windowTitle();
        dialog->selectFile(QStringLiteral("new"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QString chosen;
    QVERIFY(dialogs.chooseDatabaseFile(m_dir->path() + u'/', QStringLiteral("data.db"), chosen));
    QCOMPARE(filters,
             QStringList{QStringLiteral("Файл базы данных программы \"ВводДПУ\" (data.db)")});
    QCOMPARE(proposed, m_dir->filePath(QStringLiteral("data.db")));
    // Qt's own texts are Russian, like the window's.
    QCOMPARE(title, QStringLiteral("Открыть"));
    QCOMPARE(chosen, QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("new.db"))));

    // An answer given in advance is taken once, without a dialog.
    dialogs.nextPackFile = QStringLiteral("/d/pack.txt");
    QVERIFY(dialogs.choosePackFile(QString(), chosen));
    QCOMPARE(chosen, QStringLiteral("/d/pack.txt"));
    QVERIFY(dialogs.nextPackFile.isEmpty());
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
