#include "gui/MainWindow.h"

#include "core/Failure.h"
#include "core/Maker.h"
#include "db/Schema.h"
#include "gui/AboutDialog.h"
#include "gui/AnchorLayout.h"
#include "gui/LinkLabel.h"
#include "gui/ListGrid.h"
#include "gui/LogPane.h"
#include "gui/PackCheckWindow.h"
#include "gui/ReconciliationWindow.h"
#include "gui/WindowDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>

#include <optional>

namespace {

using A = AnchorLayout;

const QString MergeCaption = QStringLiteral("Объединить данные");
// While a trial run is armed the button and the title say so, so that a trial is not taken
// for a merge that was kept.
const QString TrialRunCaption = QStringLiteral("Пробный запуск");
const QString TrialRunTitle = AppTitle + QStringLiteral(" — пробный запуск");
const QString RestoreCaption = QStringLiteral("Восстановить из резервной копии…");

// "MS Sans Serif" where the system has it; elsewhere the closest sans-serif faces, narrow
// ones first, since the fixed control sizes were made for that face.
QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14);
    return font;
}

// The program's icon in every size it is rendered in (icons/, a resource).
QIcon programIcon()
{
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pu3merge-%1.png").arg(side), QSize(side, side));
    return icon;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Keeps the window painted and the log pane following while a merge runs, and shows its
// progress once it has taken longer than half a second. The window takes no input meanwhile;
// the questions the merge asks are windows of their own and do.
class MergeFeedback : public QObject
{
public:
    MergeFeedback(QWidget& window, MergeSession& session, QList<ListGrid*> grids)
        : m_window(window)
        , m_grids(std::move(grids))
    {
        m_clock.start();
        qApp->installEventFilter(this);
        // The grids take the lists' rows once per repaint, not at every person of the pack.
        for (ListGrid* grid : std::as_const(m_grids))
            grid->holdRow(true);
        connect(&session, &MergeSession::mergeProgress, this,
                [this](qint64 done, qint64 total) { report(done, total); });
    }

    ~MergeFeedback() override
    {
        qApp->removeEventFilter(this);
        for (ListGrid* grid : std::as_const(m_grids))
            grid->holdRow(false);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || !isUserInput(event->type()))
            return false;
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        if (window != &m_window && (!m_progress || window != m_progress.get()))
            return false;
        event->ignore();
        return true;
    }

private:
    static constexpr int ShowAfterMs = 500;
    // Four times a second: the bar and the log pane move smoothly enough, and painting takes
    // a small share of a long merge.
    static constexpr int PaintEveryMs = 250;

    void report(qint64 done, qint64 total)
    {
        if (m_lastPaint.isValid() && m_lastPaint.elapsed() < PaintEveryMs && done < total)
            return;
        if (!m_progress && m_clock.elapsed() >= ShowAfterMs) {
            m_progress = std::make_unique<QProgressDialog>(QStringLiteral("Объединение данных..."),
                                                           QString(), 0, Steps, &m_window);
            m_progress->setWindowTitle(AppTitle);
            // Wide enough for its title to be read whole; the label alone would make it narrow.
            m_progress->setMinimumWidth(360);
            m_progress->setCancelButton(nullptr);
            m_progress->setWindowModality(Qt::ApplicationModal);
            m_progress->setAutoClose(false);
            m_progress->setAutoReset(false);
            m_progress->setMinimumDuration(0);
            m_progress->show();
        }
        for (ListGrid* grid : std::as_const(m_grids))
            grid->showListRow();
        // A modal progress dialog handles the events itself when its value changes.
        const int value = total > 0 ? int(done * Steps / total) : 0;
        if (m_progress && value != m_progress->value())
            m_progress->setValue(value);
        else
            QCoreApplication::processEvents();
        m_lastPaint.start();
    }

    static constexpr int Steps = 1000;
    QWidget& m_window;
    QList<ListGrid*> m_grids;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastPaint;
    std::unique_ptr<QProgressDialog> m_progress;
};

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit* makeBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

LinkLabel* makeLink(QWidget* parent, const char* name, const QString& caption)
{
    auto* link = new LinkLabel(QLatin1String(name), caption, parent);
    link->setObjectName(QLatin1String(name));
    QFont linkFont = parent->font();
    linkFont.setPixelSize(15);
    link->setFont(linkFont);
    return link;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    return button;
}

ListGrid* makeGrid(QWidget* parent, const char* name, const DbList& list, ListGrid::Move move,
                   QList<ListModel::Column> columns)
{
    auto* grid = new ListGrid(list, std::move(move), std::move(columns), parent);
    grid->setObjectName(QLatin1String(name));
    return grid;
}

// A read-only box shows the start of its text, a long path's drive and first folders.
void showInBox(QLineEdit* box, const QString& text)
{
    if (box->text() != text) {
        box->setText(text);
        box->setCursorPosition(0);
    }
}

// A label takes the width its text needs, as the original labels sized themselves to it.
QRect labelRect(QLabel* label, int left, int top, int width, int height)
{
    return {left, top, std::max(width, label->sizeHint().width()), height};
}

} // namespace

MainWindow::MainWindow(Dialogs* dialogs, QWidget* parent)
    : QWidget(parent)
{
    if (!dialogs) {
        m_windowDialogs = std::make_unique<WindowDialogs>(this);
        dialogs = m_windowDialogs.get();
    }
    m_session = std::make_unique<MergeSession>(*dialogs);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(AppTitle);
    setWindowIcon(programIcon());
    setFont(windowFont());
    createControls();
    connectControls();
    resize(776, 672);
}

MainWindow::~MainWindow()
{
    // The grids' models and row indicators refer to the session's lists: the grids go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainWindow::createControls()
{
    const Database& db = m_session->database();
    MergeSession& session = *m_session;

    auto* databasePathLabel = makeLabel(
        this, "databasePathLabel", QStringLiteral("Путь к базе данных программы \"Ввод ДПУ\":"));
    m_databasePathEdit = makeBox(this, "databasePathEdit");
    m_chooseDatabaseButton = makeButton(this, "chooseDatabaseButton", QStringLiteral("..."));
    auto* packPathLabel = makeLabel(this, "packPathLabel",
                                    QStringLiteral("Загружемая пачка с данными:"));
    m_packPathEdit = makeBox(this, "packPathEdit");
    m_choosePackButton = makeButton(this, "choosePackButton", QStringLiteral("..."));
    m_checkPackLink = makeLink(this, "checkPackLink", QStringLiteral("Проверить файл пачки"));
    auto* keepMonthsLabel = makeLabel(this, "keepMonthsLabel",
                                      QStringLiteral("Сохранить исходные данные за месяцы:"));
    m_personGrid = makeGrid(
        this, "personGrid", db.persons,
        [&session](const ListMove& move) { session.choosePerson(move); },
        {{QString(Schema::Person::InsuranceNumber), QStringLiteral("Номер страхования"), 140},
         {QString(Schema::Person::LastName), QStringLiteral("Фамилия"), 160},
         {QString(Schema::Person::FirstName), QStringLiteral("Имя"), 80},
         {QString(Schema::Person::MiddleName), QStringLiteral("Отчество"), 80},
         {QString(Schema::Person::CategoryCode), QStringLiteral("Категория"), 78},
         {QString(Schema::Person::OrderDate), QStringLiteral("Дата контр."), 80},
         {QString(Schema::Person::OrderNumber), QStringLiteral("№ контр."), 0}});
    m_mergeButton = makeButton(this, "mergeButton", MergeCaption);
    m_helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"));

    m_logPane = new LogPane(this);
    m_logPane->setObjectName(QStringLiteral("logPane"));

    m_keepMonthsSlider = new QSlider(Qt::Horizontal, this);
    m_keepMonthsSlider->setObjectName(QStringLiteral("keepMonthsSlider"));
    m_keepMonthsSlider->setRange(0, 12);
    m_keepMonthsSlider->setValue(0);
    m_keepMonthsSlider->setSingleStep(1);
    m_keepMonthsSlider->setPageStep(2);
    m_keepMonthsSlider->setTickPosition(QSlider::TicksBelow);
    m_keepMonthsSlider->setTickInterval(1);

    m_keepMonthsEdit = makeBox(this, "keepMonthsEdit");

    m_saveLogCheck = new QCheckBox(QStringLiteral("Сохранять журнал работы программы"), this);
    m_saveLogCheck->setObjectName(QStringLiteral("saveLogCheck"));
    m_saveLogCheck->setChecked(true);

    m_trialRunCheck = new QCheckBox(QStringLiteral("Пробный запуск (ничего не записывать)"), this);
    m_trialRunCheck->setObjectName(QStringLiteral("trialRunCheck"));

    m_exitButton = makeButton(this, "exitButton", QStringLiteral("Выход"));
    auto* creditLabel = makeLabel(this, "creditLabel", Maker::CreditLine);
    m_aboutLink = makeLink(this, "aboutLink", Maker::AboutCaption);
    m_restoreLink = makeLink(this, "restoreLink", RestoreCaption);
    // The last merge's reconciliation, once there is one.
    m_reconciliationLink = makeLink(this, "reconciliationLink", QStringLiteral("Сверка…"));
    m_reconciliationLink->hide();

    m_experienceModeGroup = new QGroupBox(QStringLiteral("Сведения о стаже"), this);
    m_experienceModeGroup->setObjectName(QStringLiteral("experienceModeGroup"));
    auto* add = new QRadioButton(QStringLiteral("Добавлять"), m_experienceModeGroup);
    auto* replace = new QRadioButton(QStringLiteral("Заменять"), m_experienceModeGroup);
    add->setObjectName(QStringLiteral("addExperienceButton"));
    replace->setObjectName(QStringLiteral("replaceExperienceButton"));
    auto* columns = new QGridLayout(m_experienceModeGroup);
    columns->setContentsMargins(8, 0, 8, 0);
    columns->addWidget(add, 0, 0);
    columns->addWidget(replace, 0, 1);
    m_experienceButtons = new QButtonGroup(this);
    m_experienceButtons->addButton(add, 0);
    m_experienceButtons->addButton(replace, 1);
    replace->setChecked(true);
    // Tab comes to the group at its checked button, as on Windows; then Qt keeps the focus on
    // the one last chosen.
    add->setFocusPolicy(Qt::ClickFocus);

    auto* packageGridLabel = makeLabel(this, "packageGridLabel",
                                       QStringLiteral("Рабочие пачки ПУ-3 (выберите нужную):"));
    m_packageGrid = makeGrid(this, "packageGrid", db.packages,
                             [&session](const ListMove& move) { session.choosePackage(move); },
                             {{QString(Schema::Package::Type), QStringLiteral("Тип"), 80},
                              {QString(Schema::Package::Year), QStringLiteral("Год"), 50},
                              {QString(Schema::Package::Quarter), QStringLiteral("Квартал"), 70},
                              {QString(Schema::Package::Alias), QStringLiteral("Имя пачки"), 105}});
    m_organizationGrid = makeGrid(
        this, "organizationGrid", db.organizations,
        [&session](const ListMove& move) { session.chooseOrganization(move); },
        {{QString(Schema::Organization::Title), QStringLiteral("Организация"), 165},
         {QString(Schema::Organization::TaxPayerNumber), QStringLiteral("УНП"), 70},
         {QString(Schema::Organization::FundPayerNumber), QStringLiteral("УНПФ"), 70}});
    auto* organizationGridLabel = makeLabel(this, "organizationGridLabel",
                                            QStringLiteral("Организации (выберите нужную):"));

    auto* layout = new AnchorLayout(this, QSize(776, 672));
    layout->place(databasePathLabel, labelRect(databasePathLabel, 23, 22, 283, 16));
    layout->place(m_databasePathEdit, {25, 41, 312, 30});
    layout->place(m_chooseDatabaseButton, {338, 41, 31, 32});
    layout->place(packPathLabel, labelRect(packPathLabel, 407, 22, 196, 16));
    layout->place(m_packPathEdit, {409, 41, 312, 30});
    layout->place(m_choosePackButton, {722, 41, 31, 32});
    layout->place(keepMonthsLabel, labelRect(keepMonthsLabel, 23, 86, 259, 16));
    layout->place(m_keepMonthsSlider, {25, 105, 296, 40});
    layout->place(m_keepMonthsEdit, {320, 105, 49, 24});
    layout->place(m_experienceModeGroup, {409, 79, 336, 50});
    layout->place(m_saveLogCheck, {409, 128, 311, 27});
    // In the pack file's column, in the free row above the grids: the row of the path has no
    // room beside its label.
    layout->place(m_checkPackLink, labelRect(m_checkPackLink, 409, 157, 160, 18));
    // Under the months, with the merge's other choices; the grids make room for it.
    layout->place(m_trialRunCheck, {25, 146, 344, 24});
    layout->place(organizationGridLabel, labelRect(organizationGridLabel, 25, 180, 220, 16));
    layout->place(packageGridLabel, labelRect(packageGridLabel, 407, 180, 264, 16));
    layout->place(m_organizationGrid, {24, 200, 345, 120});
    layout->place(m_packageGrid, {407, 200, 346, 120});
    layout->place(m_personGrid, {23, 330, 730, 201}, A::Left | A::Top | A::Right | A::Bottom);
    layout->place(m_logPane, {25, 535, 558, 97}, A::Left | A::Right | A::Bottom);
    layout->place(m_mergeButton, {604, 537, 149, 31}, A::Right | A::Bottom);
    layout->place(m_helpButton, {604, 577, 149, 31}, A::Right | A::Bottom);
    layout->place(m_exitButton, {604, 617, 149, 31}, A::Right | A::Bottom);
    layout->place(creditLabel, labelRect(creditLabel, 25, 648, 139, 16), A::Left | A::Bottom);
    layout->place(m_aboutLink, labelRect(m_aboutLink, 192, 648, 87, 16), A::Left | A::Bottom);
    layout->place(m_restoreLink, labelRect(m_restoreLink, 310, 648, 240, 16), A::Left | A::Bottom);
    layout->place(m_reconciliationLink, labelRect(m_reconciliationLink, 575, 648, 60, 16),
                  A::Left | A::Bottom);

    // Tab goes as the eye reads: the database and what it holds, the pack file and the choices
    // of the merge, the merge and its log, the links, the help and the exit.
    const QList<QWidget*> tabOrder{m_databasePathEdit,
                                   m_chooseDatabaseButton,
                                   m_organizationGrid,
                                   m_packageGrid,
                                   m_personGrid,
                                   m_packPathEdit,
                                   m_choosePackButton,
                                   m_checkPackLink,
                                   m_keepMonthsSlider,
                                   m_keepMonthsEdit,
                                   add,
                                   replace,
                                   m_saveLogCheck,
                                   m_trialRunCheck,
                                   m_mergeButton,
                                   m_logPane,
                                   m_aboutLink,
                                   m_restoreLink,
                                   m_reconciliationLink,
                                   m_helpButton,
                                   m_exitButton};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void MainWindow::connectControls()
{
    MergeSession& s = *m_session;
    connect(m_chooseDatabaseButton, &QPushButton::clicked, this, &MainWindow::chooseDatabase);
    connect(m_choosePackButton, &QPushButton::clicked, this, &MainWindow::choosePackFile);
    connect(m_mergeButton, &QPushButton::clicked, this, &MainWindow::merge);
    connect(m_helpButton, &QPushButton::clicked, this, &MainWindow::showHelp);
    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::exitProgram);
    connect(m_keepMonthsSlider, &QSlider::valueChanged, this, &MainWindow::keepMonthsChanged);
    connect(m_aboutLink, &QLabel::linkActivated, this, &MainWindow::showAbout);
    connect(m_restoreLink, &QLabel::linkActivated, this, &MainWindow::restoreFromBackup);
    connect(m_reconciliationLink, &QLabel::linkActivated, this,
            qOverload<>(&MainWindow::showReconciliation));
    connect(m_checkPackLink, &QLabel::linkActivated, this, &MainWindow::checkPackFile);

    // The choices live in their controls; the operations read them when they run. Only the
    // merge reads the trial run's: choosing the database makes its backup either way.
    connect(m_trialRunCheck, &QCheckBox::toggled, this, &MainWindow::showTrialRunArmed);

    // The read-only boxes show what the session chose.
    const auto showIn = [](QLineEdit* box) {
        return [box](const QString& text) { showInBox(box, text); };
    };
    connect(&s, &MergeSession::databaseProposed, this, showIn(m_databasePathEdit));
    connect(&s, &MergeSession::databaseChosen, this, showIn(m_databasePathEdit));
    // What a merge did to another database, or to this one before a restore, is no longer what
    // the database holds.
    connect(&s, &MergeSession::databaseChosen, this, &MainWindow::forgetReconciliation);
    connect(&s, &MergeSession::packFileChosen, this, showIn(m_packPathEdit));
    connect(&s, &MergeSession::monthsTextChanged, this, showIn(m_keepMonthsEdit));
    connect(&s.workLog(), &WorkLog::lineAdded, this, &MainWindow::appendToLogPane);

    for (ListGrid* grid : {m_packageGrid, m_personGrid, m_organizationGrid})
        grid->runGuarded = [this](const std::function<void()>& move) { runHandler(move); };
}

void MainWindow::runHandler(const std::function<void()>& work)
{
    try {
        work();
        flushLogPane();
    } catch (const Failure& failure) {
        flushLogPane();
        showFailureBox(this, failure);
    } catch (const std::exception& e) {
        flushLogPane();
        showFailureBox(this, Failure(QString::fromLocal8Bit(e.what())));
    }
}

void MainWindow::showTrialRunArmed()
{
    const bool armed = m_trialRunCheck->isChecked();
    m_mergeButton->setText(armed ? TrialRunCaption : MergeCaption);
    setWindowTitle(armed ? TrialRunTitle : AppTitle);
}

void MainWindow::appendToLogPane(const QString& line)
{
    // Lines come in bursts during a merge; the pane takes them in batches, when the window
    // next gets to paint or when a handler ends.
    if (m_pendingLog.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::flushLogPane);
    m_pendingLog.append(line);
}

void MainWindow::flushLogPane()
{
    if (m_pendingLog.isEmpty())
        return;
    m_logPane->appendEntries(m_pendingLog);
    m_pendingLog.clear();
}

QStringList MainWindow::logPaneLines()
{
    flushLogPane();
    return m_logPane->displayLines();
}

void MainWindow::chooseDatabase()
{
    runHandler([this] { m_session->openDatabase(); });
}

void MainWindow::exitProgram()
{
    std::optional<Failure> failure;
    {
        // Saving the log of a large merge takes seconds: the mouse pointer says so meanwhile.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        try {
            m_session->exitProgram(m_saveLogCheck->isChecked()
                                       ? std::optional<QStringList>(logPaneLines())
                                       : std::nullopt);
        } catch (const Failure& f) {
            failure = f;
        } catch (const std::exception& e) {
            failure = Failure(QString::fromLocal8Bit(e.what()));
        }
    }
    if (!failure) {
        close();
        return;
    }
    // The window closes first and the failure is shown after it; only then does the program
    // end, so the box must not be swept away by the closing of the last window.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    close();
    showFailureBox(nullptr, *failure);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
    if (quitOnClose)
        QCoreApplication::quit();
}

void MainWindow::choosePackFile()
{
    runHandler([this] { m_session->openPackFile(); });
}

void MainWindow::merge()
{
    runHandler([this] {
        MergeSettings settings;
        settings.monthsToKeep = m_keepMonthsSlider->value();
        settings.experienceMode = m_experienceButtons->checkedId() == 0 ? ExperienceMode::Add
                                                                        : ExperienceMode::Replace;
        settings.dryRun = m_trialRunCheck->isChecked();
        const bool trial = settings.dryRun;
        Outcome outcome;
        {
            MergeFeedback feedback(*this, *m_session,
                                   {m_packageGrid, m_personGrid, m_organizationGrid});
            outcome = m_session->mergePack(settings);
        }
        // The end of a merge is worth a box: the log pane may show only its last lines.
        if (outcome == Outcome::Done) {
            flushLogPane();
            const QString opening = trial
                ? QStringLiteral("Пробный запуск завершен: изменения не сохранены")
                : QStringLiteral("Объединение завершено");
            m_session->dialogs().showInformation(opening + QStringLiteral("\n\n")
                                                 + m_session->counts().summaryLines().join(u'\n'));
            // Then what the merge did, month by month and person by person, in a window of
            // its own beside this one.
            if (const std::optional<Reconciliation>& done = m_session->reconciliation())
                showReconciliation(*done);
        }
    });
}

void MainWindow::keepMonthsChanged()
{
    runHandler([this] { m_session->showMonthsToKeep(m_keepMonthsSlider->value()); });
}

void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

void MainWindow::restoreFromBackup()
{
    runHandler([this] {
        if (m_session->restoreFromBackup() == Outcome::Done)
            forgetReconciliation();
    });
}

void MainWindow::showReconciliation(const Reconciliation& reconciliation)
{
    if (m_reconciliationWindow) {
        m_reconciliationWindow->setReconciliation(reconciliation);
    } else {
        m_reconciliationWindow = std::make_unique<ReconciliationWindow>(reconciliation,
                                                                        m_session->dialogs());
        m_reconciliationWindow->setWindowIcon(windowIcon());
        m_reconciliationWindow->placeBeside(frameGeometry());
    }
    m_reconciliationLink->show();
    showReconciliation();
}

void MainWindow::showReconciliation()
{
    if (!m_reconciliationWindow)
        return;
    m_reconciliationWindow->show();
    m_reconciliationWindow->raise();
    m_reconciliationWindow->activateWindow();
}

void MainWindow::forgetReconciliation()
{
    m_reconciliationWindow.reset();
    m_reconciliationLink->hide();
}

void MainWindow::checkPackFile()
{
    runHandler([this] {
        std::optional<PackCheck> check;
        {
            // The pointer waits once the file is being read: a notice that the file cannot be
            // checked comes before and is answered with the usual one.
            bool waiting = false;
            const auto restoreCursor = qScopeGuard([&waiting] {
                if (waiting)
                    QGuiApplication::restoreOverrideCursor();
            });
            QElapsedTimer sincePaint;
            const auto progress = [&](qint64, qint64) {
                if (!waiting) {
                    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                    waiting = true;
                }
                // The window painted now and then; the input waits until the check is done.
                if (!sincePaint.isValid() || sincePaint.elapsed() >= 100) {
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    sincePaint.start();
                }
            };
            check = m_session->checkPackFile(m_session->packPath(), m_keepMonthsSlider->value(),
                                             progress);
        }
        if (check)
            showPackCheck(std::move(*check));
    });
}

void MainWindow::showPackCheck(PackCheck check)
{
    if (m_packCheckWindow) {
        m_packCheckWindow->setCheck(std::move(check));
    } else {
        m_packCheckWindow = std::make_unique<PackCheckWindow>(std::move(check),
                                                              m_session->dialogs());
        m_packCheckWindow->setWindowIcon(windowIcon());
        m_packCheckWindow->placeBeside(frameGeometry());
    }
    m_packCheckWindow->show();
    m_packCheckWindow->raise();
    m_packCheckWindow->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The reconciliation and the check are windows of their own: they go with this one.
    if (m_reconciliationWindow)
        m_reconciliationWindow->close();
    if (m_packCheckWindow)
        m_packCheckWindow->close();
    QWidget::closeEvent(event);
}

void MainWindow::showHelp()
{
    runHandler([this] { m_session->showHelp(); });
}
