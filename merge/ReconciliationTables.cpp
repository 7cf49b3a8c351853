#include "merge/ReconciliationTables.h"

MonthTotalsTable::MonthTotalsTable(const Reconciliation& reconciliation, QObject* parent)
    : QAbstractTableModel(parent)
    , m_reconciliation(reconciliation)
{ }

QString MonthTotalsTable::title(Column column)
{
    switch (column) {
    case Month:
        return QStringLiteral("Месяц");
    case Indicator:
        return QStringLiteral("Показатель");
    case Before:
        return QStringLiteral("До объединения");
    case After:
        return QStringLiteral("После объединения");
    case Difference:
        return QStringLiteral("Разница");
    case InPack:
        return QStringLiteral("В файле пачки");
    case ColumnCount:
        break;
    }
    return {};
}

QString MonthTotalsTable::text(int row, Column column) const
{
    const int month = monthOf(row);
    const int amount = amountOf(row);
    const Reconciliation::TotalsLine line = m_reconciliation.totalsLine(month, amount);
    switch (column) {
    case Month:
        return month < 12 ? QString::number(month + 1) : QStringLiteral("Год");
    case Indicator:
        return QString::fromUtf8(Reconciliation::AmountTitles[size_t(amount)]);
    case Before:
        return Reconciliation::amountText(line.before);
    case After:
        return Reconciliation::amountText(line.after);
    case Difference:
        return Reconciliation::amountText(line.after - line.before);
    case InPack:
        return Reconciliation::amountText(line.pack);
    case ColumnCount:
        break;
    }
    return {};
}

int MonthTotalsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 13 * Reconciliation::AmountCount;
}

int MonthTotalsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MonthTotalsTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = Column(index.column());
    const int row = index.row();
    const Reconciliation::TotalsLine line = m_reconciliation.totalsLine(monthOf(row),
                                                                        amountOf(row));
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::TextAlignmentRole:
        return column >= Before ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case SortRole:
        switch (column) {
        case Month:
            // The month and then the order of the amounts, whatever the sort: the month's
            // number carries the amount's place as its last digit.
            return (monthOf(row) + 1) * 10 + amountOf(row);
        case Indicator:
            return text(row, column);
        case Before:
            return line.before;
        case After:
            return line.after;
        case Difference:
            return line.after - line.before;
        case InPack:
            return line.pack;
        case ColumnCount:
            break;
        }
        return {};
    case MarkedRole:
        // A difference that rounds to no cent is none.
        return column == Difference
            && Reconciliation::amountText(line.after - line.before)
            != Reconciliation::amountText(0);
    default:
        return {};
    }
}

QVariant MonthTotalsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return title(Column(section));
}

PersonsTable::PersonsTable(const Reconciliation& reconciliation, QObject* parent)
    : QAbstractTableModel(parent)
    , m_reconciliation(reconciliation)
{ }

QString PersonsTable::title(Column column, const Reconciliation& reconciliation)
{
    switch (column) {
    case InsuranceNumber:
        return QStringLiteral("Номер страхования");
    case Name:
        return QStringLiteral("ФИО");
    case Category:
        return QStringLiteral("Категория");
    case Found:
        return QStringLiteral("Как найден");
    case MonthsWritten:
        return QStringLiteral("Записаны месяцы");
    case MonthsKept:
        return QStringLiteral("Сохранены месяцы");
    case Periods:
        return reconciliation.experienceTitle();
    case PaymentChanges:
        return QStringLiteral("Выплаты: было → стало");
    case ColumnCount:
        break;
    }
    return {};
}

QString PersonsTable::text(int row, Column column) const
{
    const qsizetype records = m_reconciliation.persons.size();
    if (row >= records) {
        const Reconciliation::Untouched& person = m_reconciliation.untouched[row - records];
        switch (column) {
        case InsuranceNumber:
            return person.insuranceNumber;
        case Name:
            return person.name;
        case Found:
            return Reconciliation::untouchedText();
        default:
            return {};
        }
    }
    const Reconciliation::Person& person = m_reconciliation.persons[row];
    switch (column) {
    case InsuranceNumber:
        return person.insuranceNumber;
    case Name:
        return person.name;
    case Category:
        return person.categoryCode;
    case Found:
        return Reconciliation::foundText(person.found);
    case MonthsWritten:
        return Reconciliation::monthsText(person.monthsWritten);
    case MonthsKept:
        return Reconciliation::monthsText(person.monthsKept);
    case Periods:
        return QString::number(person.experienceWritten);
    case PaymentChanges: {
        QStringList changes;
        for (const Reconciliation::MonthChange& change : person.changes) {
            changes << QStringLiteral("%1: %2 → %3")
                           .arg(change.month)
                           .arg(Reconciliation::amountText(change.before[0]),
                                Reconciliation::amountText(change.after[0]));
        }
        return changes.join(QStringLiteral("; "));
    }
    case ColumnCount:
        break;
    }
    return {};
}

int PersonsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid()
        ? 0
        : int(m_reconciliation.persons.size() + m_reconciliation.untouched.size());
}

int PersonsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PersonsTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = Column(index.column());
    const int row = index.row();
    const bool record = row < m_reconciliation.persons.size();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::TextAlignmentRole:
        return column == Periods && record ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                           : QVariant();
    case SortRole:
        if (column == Periods && record)
            return m_reconciliation.persons[row].experienceWritten;
        return text(row, column);
    case MarkedRole:
        return !record;
    case FoundRole:
        return record ? int(m_reconciliation.persons[row].found) : NotInPack;
    default:
        return {};
    }
}

QVariant PersonsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return title(Column(section), m_reconciliation);
}
