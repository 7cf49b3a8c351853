#include "gui/ReconciliationWindow.h"

#include "session/ReportFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// What the grids sort by: the number behind an amount or a month, the text elsewhere.
constexpr int SortRole = Qt::UserRole + 1;
// A difference that is not zero is marked so that the eye finds it.
const QColor ChangedBackground(255, 232, 150);

QStandardItem* cell(const QString& text, const QVariant& sortKey = {})
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(sortKey.isValid() ? sortKey : QVariant(text), SortRole);
    return item;
}

QStandardItem* amountCell(double amount)
{
    QStandardItem* item = cell(Reconciliation::amountText(amount), amount);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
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

    m_monthTotals = new QStandardItemModel(this);
    auto* sortedTotals = new QSortFilterProxyModel(this);
    sortedTotals->setSourceModel(m_monthTotals);
    sortedTotals->setSortRole(SortRole);
    m_monthTotalsView = makeGrid(sortedTotals, QStringLiteral("monthTotalsView"));

    m_persons = new QStandardItemModel(this);
    m_shownPersons = new QSortFilterProxyModel(this);
    m_shownPersons->setSourceModel(m_persons);
    m_shownPersons->setSortRole(SortRole);
    m_shownPersons->setFilterKeyColumn(3);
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

    fillMonthTotals();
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

void ReconciliationWindow::fillMonthTotals()
{
    const Reconciliation& r = m_reconciliation;
    m_monthTotals->setHorizontalHeaderLabels(
        {QStringLiteral("Месяц"), QStringLiteral("Показатель"), QStringLiteral("До объединения"),
         QStringLiteral("После объединения"), QStringLiteral("Разница"),
         QStringLiteral("В файле пачки")});
    for (int m = 0; m <= 12; ++m) {
        for (int a = 0; a < Reconciliation::AmountCount; ++a) {
            const auto [before, after, pack] = r.totalsLine(m, a);
            QStandardItem* difference = amountCell(after - before);
            if (Reconciliation::amountText(after - before) != Reconciliation::amountText(0)) {
                difference->setBackground(ChangedBackground);
                QFont bold = difference->font();
                bold.setBold(true);
                difference->setFont(bold);
            }
            // The month and then the order of the amounts, whatever the sort: the month's
            // number carries the amount's place as its fraction.
            m_monthTotals->appendRow(
                {cell(m < 12 ? QString::number(m + 1) : QStringLiteral("Год"), (m + 1) * 10 + a),
                 cell(QString::fromUtf8(Reconciliation::AmountTitles[a])), amountCell(before),
                 amountCell(after), difference, amountCell(pack)});
        }
    }
    m_monthTotalsView->resizeColumnsToContents();
}

void ReconciliationWindow::fillPersons()
{
    const Reconciliation& r = m_reconciliation;
    m_persons->setHorizontalHeaderLabels(
        {QStringLiteral("Номер страхования"), QStringLiteral("ФИО"), QStringLiteral("Категория"),
         QStringLiteral("Как найден"), QStringLiteral("Записаны месяцы"),
         QStringLiteral("Сохранены месяцы"), r.experienceTitle(),
         QStringLiteral("Выплаты: было → стало")});
    for (const Reconciliation::Person& person : r.persons) {
        QStringList changes;
        for (const Reconciliation::MonthChange& change : person.changes) {
            changes << QStringLiteral("%1: %2 → %3")
                           .arg(change.month)
                           .arg(Reconciliation::amountText(change.before[0]),
                                Reconciliation::amountText(change.after[0]));
        }
        QStandardItem* experience = cell(QString::number(person.experienceWritten),
                                         person.experienceWritten);
        experience->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_persons->appendRow({cell(person.insuranceNumber), cell(person.name),
                              cell(person.categoryCode),
                              cell(Reconciliation::foundText(person.found)),
                              cell(Reconciliation::monthsText(person.monthsWritten)),
                              cell(Reconciliation::monthsText(person.monthsKept)), experience,
                              cell(changes.join(QStringLiteral("; ")))});
    }
    for (const Reconciliation::Untouched& person : r.untouched) {
        QList<QStandardItem*> row{cell(person.insuranceNumber), cell(person.name), cell({}),
                                  cell(Reconciliation::untouchedText())};
        for (int c = 4; c < 8; ++c)
            row << cell({});
        for (QStandardItem* item : row)
            item->setBackground(ChangedBackground);
        m_persons->appendRow(row);
    }
    m_personsView->resizeColumnsToContents();

    m_foundFilter->addItem(QStringLiteral("всех (%1)").arg(m_persons->rowCount()), QString());
    using Found = Reconciliation::Found;
    for (const Found found :
         {Found::ByNumber, Found::AfterLatin, Found::ByName, Found::Created, Found::Skipped}) {
        const int n = r.count(found);
        if (n > 0) {
            const QString text = Reconciliation::foundText(found);
            m_foundFilter->addItem(QStringLiteral("%1 (%2)").arg(text).arg(n), text);
        }
    }
    QStringList told;
    if (!r.untouched.isEmpty()) {
        m_foundFilter->addItem(
            QStringLiteral("%1 (%2)").arg(Reconciliation::untouchedText()).arg(r.untouched.size()),
            Reconciliation::untouchedText());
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
    const QString found = m_foundFilter->currentData().toString();
    // The whole text of the column, not a part of it: "создан" is no part of another choice.
    m_shownPersons->setFilterRegularExpression(
        found.isEmpty() ? QString()
                        : QStringLiteral("^%1$").arg(QRegularExpression::escape(found)));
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
