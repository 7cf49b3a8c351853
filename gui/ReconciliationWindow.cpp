#include "gui/ReconciliationWindow.h"

#include "merge/ReconciliationTables.h"
#include "session/ReportFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A difference that is not zero, a person not in the file: marked so that the eye finds them.
const QColor ChangedBackground(255, 232, 150);

// The cells that a table marks (MarkedRole) drawn with the marking's background, and bold where
// they are amounts.
class MarkedCells : public QIdentityProxyModel
{
public:
    MarkedCells(int markedRole, bool bold, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_markedRole(markedRole)
        , m_bold(bold)
    { }

    QVariant data(const QModelIndex& index, int role) const override
    {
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
    bool m_bold;
};

// The grid over a table, sorted by the table's sort role, filtered by the given role.
QSortFilterProxyModel* sortedOver(QAbstractItemModel* table, int markedRole, bool bold,
                                  int sortRole, QObject* parent)
{
    auto* marked = new MarkedCells(markedRole, bold, parent);
    marked->setSourceModel(table);
    auto* sorted = new QSortFilterProxyModel(parent);
    sorted->setSourceModel(marked);
    sorted->setSortRole(sortRole);
    return sorted;
}

QTableView* makeGrid(QAbstractItemModel* model, const QString& name)
{
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setModel(model);
    // In the order of the rows until a column's title is clicked: the months in turn, the
    // persons as the pack file has them.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return view;
}

} // namespace

ReconciliationWindow::ReconciliationWindow(Reconciliation reconciliation, Dialogs& dialogs,
                                           QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_reconciliation(std::move(reconciliation))
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("reconciliationWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_reconciliation.trial
                       ? QStringLiteral("Сверка — пробный запуск: в базу данных ничего не записано")
                       : QStringLiteral("Сверка"));
    resize(980, 560);

    m_monthTotals = new MonthTotalsTable(m_reconciliation, this);
    m_monthTotalsView = makeGrid(sortedOver(m_monthTotals, MonthTotalsTable::MarkedRole, true,
                                            MonthTotalsTable::SortRole, this),
                                 QStringLiteral("monthTotalsView"));

    m_persons = new PersonsTable(m_reconciliation, this);
    m_shownPersons = sortedOver(m_persons, PersonsTable::MarkedRole, false, PersonsTable::SortRole,
                                this);
    // By how the person was found, never by the text shown.
    m_shownPersons->setFilterRole(PersonsTable::FoundRole);
    m_shownPersons->setFilterKeyColumn(PersonsTable::Found);
    m_personsView = makeGrid(m_shownPersons, QStringLiteral("personsView"));

    m_foundFilter = new QComboBox;
    m_foundFilter->setObjectName(QStringLiteral("foundFilter"));
    m_untouchedLabel = new QLabel;
    m_untouchedLabel->setObjectName(QStringLiteral("untouchedLabel"));

    auto* personsPage = new QWidget;
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("Показать:"));
    filterLabel->setBuddy(m_foundFilter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_foundFilter);
    filterRow->addSpacing(16);
    filterRow->addWidget(m_untouchedLabel, 1);
    auto* personsLayout = new QVBoxLayout(personsPage);
    personsLayout->addLayout(filterRow);
    personsLayout->addWidget(m_personsView);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("reconciliationTabs"));
    m_tabs->addTab(m_monthTotalsView, QStringLiteral("Итоги по месяцам"));
    m_tabs->addTab(personsPage, QStringLiteral("Сотрудники"));

    m_saveButton = new QPushButton(QStringLiteral("Сохранить…"));
    m_saveButton->setObjectName(QStringLiteral("saveReconciliationButton"));
    m_closeButton = new QPushButton(QStringLiteral("Закрыть"));
    m_closeButton->setObjectName(QStringLiteral("closeReconciliationButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    fillPersons();
    connect(m_foundFilter, &QComboBox::currentIndexChanged, this,
            &ReconciliationWindow::filterPersons);
    connect(m_saveButton, &QPushButton::clicked, this, &ReconciliationWindow::save);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void ReconciliationWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc closes it, as it closes a dialog. A key, not a shortcut of the window: an open list
    // takes its Esc first and closes alone.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReconciliationWindow::fillPersons()
{
    const Reconciliation& r = m_reconciliation;
    m_monthTotalsView->resizeColumnsToContents();
    m_personsView->resizeColumnsToContents();

    m_foundFilter->addItem(QStringLiteral("всех (%1)").arg(m_persons->rowCount()), QVariant());
    using Found = Reconciliation::Found;
    for (const Found found :
         {Found::ByNumber, Found::AfterLatin, Found::ByName, Found::Created, Found::Skipped}) {
        const int n = r.count(found);
        if (n > 0) {
            m_foundFilter->addItem(
                QStringLiteral("%1 (%2)").arg(Reconciliation::foundText(found)).arg(n), int(found));
        }
    }
    QStringList told;
    if (!r.untouched.isEmpty()) {
        m_foundFilter->addItem(
            QStringLiteral("%1 (%2)").arg(Reconciliation::untouchedText()).arg(r.untouched.size()),
            PersonsTable::NotInPack);
        told << QStringLiteral("В рабочей пачке %1 сотрудник(ов), которых нет в файле пачки")
                    .arg(r.untouched.size());
    }
    if (!r.notOutgoing.isEmpty()) {
        told << QStringLiteral("%1 сотрудник(ов) пачки есть в файле только в пропущенных записях")
                    .arg(r.notOutgoing.size());
    }
    m_untouchedLabel->setText(told.join(QStringLiteral("; ")));
}

void ReconciliationWindow::filterPersons()
{
    const QVariant found = m_foundFilter->currentData();
    // The whole value of the role, not a part of it.
    m_shownPersons->setFilterRegularExpression(
        found.isValid() ? QStringLiteral("^%1$").arg(found.toInt()) : QString());
}

QString ReconciliationWindow::proposedFile() const
{
    const QFileInfo pack(m_reconciliation.packPath);
    const QString kind = m_reconciliation.trial ? QStringLiteral("пробная сверка.csv")
                                                : QStringLiteral("сверка.csv");
    const QString name = pack.completeBaseName().isEmpty()
        ? kind
        : pack.completeBaseName() + QStringLiteral(" - ") + kind;
    return QDir::toNativeSeparators(pack.dir().filePath(name));
}

void ReconciliationWindow::save()
{
    const std::optional<QString> path = m_dialogs.chooseFileToSave(
        QStringLiteral("Сохранить сверку"), proposedFile(),
        QStringLiteral("Файлы для Excel (*.csv)"));
    if (path)
        saveTo(*path);
}

bool ReconciliationWindow::saveTo(const QString& path)
{
    const QString problem = ReportFile::save(
        path, m_reconciliation.toCsv(), m_reconciliation.databasePath, m_reconciliation.packPath);
    if (problem.isEmpty())
        return true;
    // A file of the merge is refused: another name is what to do. Otherwise the folder or
    // another program is in the way.
    const bool refused = !ReportFile::whyNot(path, m_reconciliation.databasePath,
                                             m_reconciliation.packPath)
                              .isEmpty();
    m_dialogs.showWarning(QStringLiteral("Сверка"),
                          problem
                              + (refused ? QStringLiteral(".\nСохраните сверку под другим именем.")
                                         : QStringLiteral(".\nПроверьте, что папка доступна для "
                                                          "записи и файл не открыт в другой "
                                                          "программе (например, в Excel), и "
                                                          "сохраните еще раз.")));
    return false;
}
