#include "gui/ReconciliationWindow.h"

#include "core/Wording.h"
#include "report/ReconciliationTables.h"
#include "session/ReportFile.h"
#include "gui/ReportSaving.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A difference that is not zero, a person not in the file, an amount a record changed: marked
// so that the eye finds them.
const QColor ChangedBackground(255, 232, 150);

// The cells that a table marks (markedRole) drawn with the marking's background, and bold where
// they are amounts; the rows of kept months (keptRole, when given) greyed.
class MarkedCells : public QIdentityProxyModel
{
public:
    MarkedCells(int markedRole, bool bold, int keptRole, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_markedRole(markedRole)
        , m_keptRole(keptRole)
        , m_bold(bold)
    { }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ForegroundRole && m_keptRole >= 0
            && QIdentityProxyModel::data(index, m_keptRole).toBool())
            return QBrush(Qt::gray);
        if (role != Qt::BackgroundRole && role != Qt::FontRole)
            return QIdentityProxyModel::data(index, role);
        if (!QIdentityProxyModel::data(index, m_markedRole).toBool())
            return {};
        if (role == Qt::BackgroundRole)
            return QBrush(ChangedBackground);
        if (!m_bold)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }

private:
    int m_markedRole;
    int m_keptRole;
    bool m_bold;
};

// The grid over a table, sorted by the table's sort role.
QSortFilterProxyModel* sortedOver(QAbstractItemModel* table, int markedRole, bool bold,
                                  int sortRole, QObject* parent)
{
    auto* marked = new MarkedCells(markedRole, bold, -1, parent);
    marked->setSourceModel(table);
    auto* sorted = new QSortFilterProxyModel(parent);
    sorted->setSourceModel(marked);
    sorted->setSortRole(sortRole);
    return sorted;
}

// A read-only grid, a row selected as a whole, that Tab leaves (the arrows move inside it);
// sorting by a column's title when sortable, else in the order of the rows.
QTableView* makeGrid(QAbstractItemModel* model, const QString& name, bool sortable)
{
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setModel(model);
    if (sortable) {
        // In the order of the rows until a column's title is clicked: the months in turn, the
        // persons as the pack file has them.
        view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        view->setSortingEnabled(true);
    }
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setTabKeyNavigation(false);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return view;
}

QPushButton* makeButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    return button;
}

// A title of the persons' months in two lines, parted at the space nearest its middle: seven
// amounts fit the width of the window.
QString inTwoLines(QString title)
{
    qsizetype best = -1;
    for (qsizetype at = title.indexOf(u' '); at >= 0; at = title.indexOf(u' ', at + 1)) {
        if (best < 0 || std::abs(title.size() - 2 * at) < std::abs(title.size() - 2 * best))
            best = at;
    }
    if (best >= 0)
        title[best] = u'\n';
    return title;
}

// The titles of the persons' months in two lines.
class TwoLineTitles : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QVariant title = QIdentityProxyModel::headerData(section, orientation, role);
        return orientation == Qt::Horizontal && role == Qt::DisplayRole
            ? QVariant(inTwoLines(title.toString()))
            : title;
    }
};

// The height of a grid that shows rows whole under its titles.
int heightFor(QTableView* view, int rows, bool scrollBarAcross)
{
    return view->horizontalHeader()->sizeHint().height()
        + rows * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth()
        + (scrollBarAcross ? view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
}

// The columns as wide as their titles and texts, within the least given.
void fitColumns(QTableView* view, int least)
{
    view->resizeColumnsToContents();
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (view->columnWidth(c) < least)
            view->setColumnWidth(c, least);
    }
}

} // namespace

ReconciliationWindow::ReconciliationWindow(Reconciliation reconciliation, Dialogs& dialogs,
                                           QWidget* parent)
    : SideWindow(760, parent)
    , m_reconciliation(std::move(reconciliation))
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("reconciliationWindow"));
    resize(1040, 600);

    m_headerLabel = new QLabel;
    m_headerLabel->setObjectName(QStringLiteral("reconciliationHeaderLabel"));
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_headerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The month totals, one indicator at a time.
    m_indicatorChoice = new QComboBox;
    m_indicatorChoice->setObjectName(QStringLiteral("indicatorChoice"));
    for (const char* title : AmountTitles)
        m_indicatorChoice->addItem(QString::fromUtf8(title));
    m_monthTotals = new MonthTotalsTable(m_reconciliation, this);
    m_shownTotals = sortedOver(m_monthTotals, MonthTotalsTable::MarkedRole, true,
                               MonthTotalsTable::SortRole, this);
    m_shownTotals->setFilterRole(MonthTotalsTable::IndicatorRole);
    m_shownTotals->setFilterKeyColumn(MonthTotalsTable::Indicator);
    m_monthTotalsView = makeGrid(m_shownTotals, QStringLiteral("monthTotalsView"), true);
    m_monthTotalsView->setColumnHidden(MonthTotalsTable::Indicator, true);

    auto* indicatorLabel = new QLabel(QStringLiteral("&Показатель:"));
    indicatorLabel->setBuddy(m_indicatorChoice);
    auto* indicatorRow = new QHBoxLayout;
    indicatorRow->addWidget(indicatorLabel);
    indicatorRow->addWidget(m_indicatorChoice);
    indicatorRow->addStretch(1);
    auto* monthsPage = new QWidget;
    auto* monthsLayout = new QVBoxLayout(monthsPage);
    monthsLayout->addLayout(indicatorRow);
    monthsLayout->addWidget(m_monthTotalsView, 1);

    // The persons, and the months of the one selected.
    m_persons = new PersonsTable(m_reconciliation, this);
    m_shownPersons = sortedOver(m_persons, PersonsTable::MarkedRole, false, PersonsTable::SortRole,
                                this);
    // By how the person was found, never by the text shown.
    m_shownPersons->setFilterRole(PersonsTable::FoundRole);
    m_shownPersons->setFilterKeyColumn(PersonsTable::Found);
    auto* titledPersons = new TwoLineTitles(this);
    titledPersons->setSourceModel(m_shownPersons);
    m_personsView = makeGrid(titledPersons, QStringLiteral("personsView"), true);

    m_foundFilter = new QComboBox;
    m_foundFilter->setObjectName(QStringLiteral("foundFilter"));
    m_untouchedLabel = new QLabel;
    m_untouchedLabel->setObjectName(QStringLiteral("untouchedLabel"));

    m_personMonths = new PersonMonthsTable(this);
    auto* markedMonths = new MarkedCells(PersonMonthsTable::MarkedRole, false,
                                         PersonMonthsTable::KeptRole, this);
    markedMonths->setSourceModel(m_personMonths);
    auto* titledMonths = new TwoLineTitles(this);
    titledMonths->setSourceModel(markedMonths);
    m_personMonthsView = makeGrid(titledMonths, QStringLiteral("personMonthsView"), false);
    m_personMonthsView->setSelectionMode(QAbstractItemView::NoSelection);
    // The twelve months in sight at once, with room for a scroll bar across where the amounts
    // are too wide; the persons above take what is left, three rows at the least.
    m_personMonthsView->setMinimumHeight(heightFor(m_personMonthsView, 12, true));
    m_personsView->setMinimumHeight(heightFor(m_personsView, 3, false));
    m_personLabel = new QLabel;
    m_personLabel->setObjectName(QStringLiteral("personLabel"));
    m_personLabel->setTextFormat(Qt::PlainText);
    m_personLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* filterLabel = new QLabel(QStringLiteral("По&казать:"));
    filterLabel->setBuddy(m_foundFilter);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_foundFilter);
    filterRow->addSpacing(16);
    filterRow->addWidget(m_untouchedLabel, 1);
    auto* details = new QWidget;
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(m_personLabel);
    detailsLayout->addWidget(m_personMonthsView, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("personsSplitter"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_personsView);
    split->addWidget(details);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    auto* personsPage = new QWidget;
    auto* personsLayout = new QVBoxLayout(personsPage);
    personsLayout->addLayout(filterRow);
    personsLayout->addWidget(split, 1);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("reconciliationTabs"));
    m_tabs->addTab(monthsPage, QStringLiteral("Итоги по месяцам"));
    m_tabs->addTab(personsPage, QStringLiteral("Сотрудники"));

    m_saveButton = makeButton(QStringLiteral("Сохранить…"),
                              QStringLiteral("saveReconciliationButton"));
    m_closeButton = makeButton(QStringLiteral("Закрыть"),
                               QStringLiteral("closeReconciliationButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    // What the eye reads: the tabs, the indicator, its months; the filter, the persons, the
    // chosen one's months; the buttons.
    setTabOrder(m_indicatorChoice, m_monthTotalsView);
    setTabOrder(m_monthTotalsView, m_foundFilter);
    setTabOrder(m_foundFilter, m_personsView);
    setTabOrder(m_personsView, m_personMonthsView);
    setTabOrder(m_personMonthsView, m_saveButton);
    setTabOrder(m_saveButton, m_closeButton);

    showReconciliation();
    connect(m_indicatorChoice, &QComboBox::currentIndexChanged, this,
            &ReconciliationWindow::showIndicator);
    connect(m_foundFilter, &QComboBox::currentIndexChanged, this,
            &ReconciliationWindow::filterPersons);
    connect(m_personsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ReconciliationWindow::showPersonMonths);
    connect(m_saveButton, &QPushButton::clicked, this, &ReconciliationWindow::save);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void ReconciliationWindow::setReconciliation(Reconciliation reconciliation)
{
    m_personMonths->setPerson(nullptr);
    m_reconciliation = std::move(reconciliation);
    m_monthTotals->refresh();
    m_persons->refresh();
    showReconciliation();
}

void ReconciliationWindow::showReconciliation()
{
    const Reconciliation& r = m_reconciliation;
    setWindowTitle(r.trial
                       ? QStringLiteral("Сверка — пробный запуск: в базу данных ничего не записано")
                       : QStringLiteral("Сверка"));
    QString what = r.organization;
    if (!r.packageName.isEmpty())
        what += QStringLiteral(", рабочая пачка «%1»").arg(r.packageName);
    m_headerLabel->setText(
        what
        + QStringLiteral("\nФайл пачки: %1    %2: %3")
              .arg(r.packPath,
                   r.trial ? QStringLiteral("Пробный запуск") : QStringLiteral("Объединение"),
                   r.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));

    showIndicator();
    fitColumns(m_monthTotalsView, 120);

    const QSignalBlocker quiet(m_foundFilter);
    m_foundFilter->clear();
    m_foundFilter->addItem(QStringLiteral("всех (%1)").arg(m_persons->rowCount()), QVariant());
    for (const HowFound found : {HowFound::ByNumber, HowFound::AfterLatin, HowFound::ByName,
                                 HowFound::Created, HowFound::Skipped}) {
        const int n = r.count(found);
        if (n > 0) {
            m_foundFilter->addItem(
                QStringLiteral("%1 (%2)").arg(PersonsTable::foundText(found)).arg(n), int(found));
        }
    }
    QStringList told;
    if (!r.untouched.isEmpty()) {
        m_foundFilter->addItem(
            QStringLiteral("%1 (%2)").arg(PersonsTable::untouchedText()).arg(r.untouched.size()),
            PersonsTable::NotInPack);
        told << QStringLiteral("нет в файле пачки: %1 рабочей пачки")
                    .arg(Wording::personsCounted(r.untouched.size()));
    }
    if (!r.notOutgoing.isEmpty()) {
        told << QStringLiteral("только в пропущенных записях файла: %1 рабочей пачки")
                    .arg(Wording::personsCounted(r.notOutgoing.size()));
    }
    if (!told.isEmpty())
        told.first()[0] = told.first()[0].toUpper();
    m_untouchedLabel->setText(told.join(QStringLiteral("; ")));
    filterPersons();
    // The short columns as their texts, the names in what is left of the width.
    QHeaderView* personColumns = m_personsView->horizontalHeader();
    personColumns->setSectionResizeMode(QHeaderView::Interactive);
    m_personsView->resizeColumnsToContents();
    // How a person was found is told whole by its tip and by the filter's list.
    m_personsView->setColumnWidth(PersonsTable::Found,
                                  std::min(m_personsView->columnWidth(PersonsTable::Found), 220));
    personColumns->setSectionResizeMode(PersonsTable::Name, QHeaderView::Stretch);
    fitColumns(m_personMonthsView, 60);
}

void ReconciliationWindow::showIndicator()
{
    // The whole value of the role, not a part of it.
    m_shownTotals->setFilterRegularExpression(
        QStringLiteral("^%1$").arg(std::max(0, m_indicatorChoice->currentIndex())));
}

void ReconciliationWindow::filterPersons()
{
    const QVariant found = m_foundFilter->currentData();
    m_shownPersons->setFilterRegularExpression(
        found.isValid() ? QStringLiteral("^%1$").arg(found.toInt()) : QString());
    // The first person shown is the one whose months are shown, until another is chosen.
    if (m_shownPersons->rowCount() > 0)
        m_personsView->setCurrentIndex(m_shownPersons->index(0, 0));
    showPersonMonths();
}

void ReconciliationWindow::showPersonMonths()
{
    const QModelIndex current = m_personsView->currentIndex();
    const int record = current.isValid() ? current.data(PersonsTable::RecordRole).toInt() : -1;
    const Reconciliation::Person* person = record >= 0 && record < m_reconciliation.persons.size()
        ? &m_reconciliation.persons[record]
        : nullptr;
    m_personMonths->setPerson(person);
    m_personMonthsView->setEnabled(person);
    if (!current.isValid()) {
        m_personLabel->setText(QStringLiteral("Выберите сотрудника в таблице выше"));
        return;
    }
    const QString name = current.siblingAtColumn(PersonsTable::Name).data().toString();
    const QString number = current.siblingAtColumn(PersonsTable::InsuranceNumber).data().toString();
    const QString who = number.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, number);
    if (!person) {
        m_personLabel->setText(
            QStringLiteral("%1: нет в файле пачки, строки в рабочей пачке не изменены").arg(who));
        return;
    }
    if (person->found == HowFound::Skipped) {
        m_personLabel->setText(
            QStringLiteral("%1: %2").arg(who, PersonsTable::foundText(HowFound::Skipped)));
        return;
    }
    m_personLabel->setText(QStringLiteral("%1: %2; периодов стажа записано %3 (%4)")
                               .arg(who, PersonsTable::foundText(person->found))
                               .arg(person->experienceWritten)
                               .arg(m_reconciliation.replacesExperience
                                        ? QStringLiteral("заменили прежние")
                                        : QStringLiteral("добавлены к прежним")));
}

QString ReconciliationWindow::proposedFile() const
{
    return ReportSaving::besidePack(m_reconciliation.packPath,
                                    m_reconciliation.trial ? QStringLiteral("пробная сверка.xlsx")
                                                           : QStringLiteral("сверка.xlsx"));
}

void ReconciliationWindow::save()
{
    if (const std::optional<QString> path = ReportSaving::ask(
            m_dialogs, QStringLiteral("Сохранить сверку"), proposedFile()))
        saveTo(*path);
}

bool ReconciliationWindow::saveTo(const QString& path)
{
    const Reconciliation& r = m_reconciliation;
    return ReportSaving::save(
        m_dialogs, QStringLiteral("Сверка"), [&] { return ReportFile::save(path, r); },
        QStringLiteral("Сохраните сверку под другим именем."));
}
