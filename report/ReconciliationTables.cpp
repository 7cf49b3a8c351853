/*
 * Turns a Reconciliation into the titles, texts, amounts and sort values that the window and the
 * files show. The month totals, the persons and the months of one person are Qt models: their
 * data() goes through the class's own text() and, for totals, amount(), and their columnTitle()
 * serves the shared headerData(). ChangesTable and UntouchedTable are asked through static
 * functions, for one change or one person at a time. Titles shared between tables are spelled once
 * and borrowed.
 */
#include "report/ReconciliationTables.h"

#include "core/Wording.h"

// Only a horizontal display title within the column count given at construction reaches
// columnTitle(), which casts the section to the table's enum without a check of its own. Other
// requests get Qt's default, such as the row numbers of a vertical header.
QVariant ReconciliationTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return columnTitle(section);
}

namespace {

// The alignment of amounts and counts.
QVariant rightAligned()
{
    return int(Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

MonthTotalsTable::MonthTotalsTable(const Reconciliation& reconciliation, QObject* parent)
    : ReconciliationTable(ColumnCount, parent)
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
        return QStringLiteral("После");
    case Difference:
        return QStringLiteral("Разница");
    case InPack:
        return QStringLiteral("В файле пачки");
    case AfterLessPack:
        return QStringLiteral("После − в файле пачки");
    case ColumnCount:
        break;
    }
    return {};
}

// Each call works out the totals line of the row's month and indicator again, and for the year
// that means summing the months. With 100 before, 150 after and 120 in the pack, Difference is 50
// and AfterLessPack is 30. Columns that hold no amount give 0.
double MonthTotalsTable::amount(int row, Column column) const
{
    const Reconciliation::TotalsLine line = m_reconciliation.totalsLine(monthOf(row),
                                                                        indicatorOf(row));
    switch (column) {
    case Before:
        return line.before;
    case After:
        return line.after;
    case Difference:
        return line.after - line.before;
    case InPack:
        return line.pack;
    case AfterLessPack:
        return line.after - line.pack;
    default:
        return 0;
    }
}

QString MonthTotalsTable::text(int row, Column column) const
{
    switch (column) {
    case Month:
        // Months count from 0 here: 0 shows as "1", 11 as "12", and 12 is the line of the year.
        return monthOf(row) < 12 ? QString::number(monthOf(row) + 1) : QStringLiteral("Год");
    case Indicator:
        return QString::fromUtf8(AmountTitles[size_t(indicatorOf(row))]);
    case ColumnCount:
        return {};
    default:
        return Wording::amountShown(amount(row, column));
    }
}

int MonthTotalsTable::rowCount(const QModelIndex& parent) const
{
    // A flat table has no rows under a valid parent; at the top there is one row for each pair of
    // month line and indicator.
    return parent.isValid() ? 0 : MonthRows * AmountCount;
}

QVariant MonthTotalsTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = Column(index.column());
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::TextAlignmentRole:
        return isAmount(column) ? rightAligned() : QVariant();
    case SortRole:
        // Sorted as a number, since as text "10" would come before "2"; the year, being 12, falls
        // after the months.
        if (column == Month)
            return monthOf(row);
        return isAmount(column) ? QVariant(amount(row, column)) : QVariant(text(row, column));
    case MarkedRole:
        // A difference that rounds to no cent is none.
        return (column == Difference || column == AfterLessPack)
            && Wording::amountText(amount(row, column)) != Wording::amountText(0);
    case IndicatorRole:
        return indicatorOf(row);
    default:
        return {};
    }
}

QString MonthTotalsTable::columnTitle(int column) const
{
    return title(Column(column));
}

PersonsTable::PersonsTable(const Reconciliation& reconciliation, QObject* parent)
    : ReconciliationTable(ColumnCount, parent)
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
        return reconciliation.replacesExperience ? QStringLiteral("Периоды стажа (заменены)")
                                                 : QStringLiteral("Периоды стажа (добавлены)");
    case ColumnCount:
        break;
    }
    return {};
}

QString PersonsTable::foundText(HowFound found)
{
    // There is no default case, so that a compiler can warn when a new HowFound value has no text
    // here.
    switch (found) {
    case HowFound::ByNumber:
        return QStringLiteral("найден по номеру");
    case HowFound::AfterLatin:
        return QStringLiteral("найден по номеру с латинскими буквами");
    case HowFound::ByName:
        return QStringLiteral("найден по ФИО");
    case HowFound::Created:
        return QStringLiteral("создан");
    case HowFound::Skipped:
        return QStringLiteral("пропущен: не отмечен как исходящий");
    }
    return {};
}

QString PersonsTable::untouchedText()
{
    return QStringLiteral("нет в файле пачки");
}

QString PersonsTable::text(int row, Column column) const
{
    const qsizetype records = m_reconciliation.persons.size();
    // The rows run through the records first and then the untouched persons: with 5 records, row 7
    // is untouched[2]. An untouched person has no category, months or periods, so those columns
    // stay empty. A caller that wants the records alone stops at persons.size(), as the CSV does.
    if (row >= records) {
        const Reconciliation::Untouched& person = m_reconciliation.untouched[row - records];
        switch (column) {
        case InsuranceNumber:
            return person.insuranceNumber;
        case Name:
            return person.name;
        case Found:
            return untouchedText();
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
        return foundText(person.found);
    case MonthsWritten:
        return Wording::monthsText(person.monthsWritten);
    case MonthsKept:
        return Wording::monthsText(person.monthsKept);
    case Periods:
        return QString::number(person.experienceWritten);
    case ColumnCount:
        break;
    }
    return {};
}

int PersonsTable::rowCount(const QModelIndex& parent) const
{
    // The persons in notOutgoing get no rows of their own here: their skipped records are already
    // among persons.
    return parent.isValid()
        ? 0
        : int(m_reconciliation.persons.size() + m_reconciliation.untouched.size());
}

QVariant PersonsTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = Column(index.column());
    const int row = index.row();
    // Tells the two kinds of row apart, and must be checked before persons[row] is read: a row
    // past the records would run off that list.
    const bool record = row < m_reconciliation.persons.size();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text(row, column);
    case Qt::TextAlignmentRole:
        return column == Periods && record ? rightAligned() : QVariant();
    case SortRole:
        // The count itself, so that 10 periods sort after 9.
        if (column == Periods && record)
            return m_reconciliation.persons[row].experienceWritten;
        return text(row, column);
    case MarkedRole:
        return !record;
    case FoundRole:
        return record ? int(m_reconciliation.persons[row].found) : NotInPack;
    case RecordRole:
        // The row's index in persons, or -1 for an untouched person, who has no record to point
        // to.
        return record ? row : -1;
    default:
        return {};
    }
}

QString PersonsTable::columnTitle(int column) const
{
    return title(Column(column), m_reconciliation);
}

PersonMonthsTable::PersonMonthsTable(QObject* parent)
    : ReconciliationTable(ColumnCount, parent)
{ }

// Keeps the pointer, not a copy: the person must stay where it is until another one or null is
// set. Null is allowed and leaves the twelve months with only their numbers. The reset makes the
// views read every cell again.
void PersonMonthsTable::setPerson(const Reconciliation::Person* person)
{
    beginResetModel();
    m_person = person;
    endResetModel();
}

QString PersonMonthsTable::title(Column column)
{
    if (column == Month)
        return QStringLiteral("Месяц");
    if (column == State)
        return QStringLiteral("Что сделано");
    return QString::fromUtf8(AmountTitles[size_t(column - FirstAmount)]);
}

// Needs a person to be set; callers check that first. The recorder adds at most one change for a
// month, so the first match is the only one. Null means that the merge changed no amount in that
// month.
const Reconciliation::MonthChange* PersonMonthsTable::changeOf(int month) const
{
    for (const Reconciliation::MonthChange& change : m_person->changes) {
        if (change.month == month)
            return &change;
    }
    return nullptr;
}

QString PersonMonthsTable::text(int month, Column column) const
{
    if (column == Month)
        return QString::number(month);
    if (!m_person)
        return {};
    // Kept is asked first, so a month both kept and written shows as kept. The recorder lists
    // every written month but a change only where an amount differs, hence a written month without
    // a change is "не изменен". A month in neither list stays empty.
    if (column == State) {
        if (m_person->monthsKept.contains(month))
            return QStringLiteral("сохранен");
        if (m_person->monthsWritten.contains(month))
            return changeOf(month) ? QStringLiteral("записан") : QStringLiteral("не изменен");
        return {};
    }
    // A month without a change shows no amounts, even when it was written. In a changed month, an
    // amount that stayed the same shows once and one that went from 50 to 70 shows both values
    // with the arrow between them.
    const Reconciliation::MonthChange* change = changeOf(month);
    if (!change)
        return {};
    const size_t a = size_t(column - FirstAmount);
    if (change->before[a] == change->after[a])
        return Wording::amountShown(change->after[a]);
    return Wording::amountShown(change->before[a]) + QStringLiteral(" → ")
        + Wording::amountShown(change->after[a]);
}

int PersonMonthsTable::rowCount(const QModelIndex& parent) const
{
    // Twelve rows with or without a person, so that the row alone gives the month.
    return parent.isValid() ? 0 : 12;
}

QVariant PersonMonthsTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Rows count from 0, while the recorded months count from 1 to 12.
    const int month = index.row() + 1;
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return text(month, column);
    case Qt::TextAlignmentRole:
        return column >= FirstAmount || column == Month ? rightAligned() : QVariant();
    case MarkedRole: {
        // The column check also guards the subtraction below, which would wrap to a huge index for
        // a column before FirstAmount.
        if (!m_person || column < FirstAmount)
            return false;
        const Reconciliation::MonthChange* change = changeOf(month);
        const size_t a = size_t(column - FirstAmount);
        // The same exact comparison as in text(), so the marked cells are those that show an
        // arrow.
        return change && change->before[a] != change->after[a];
    }
    case KeptRole:
        return m_person && m_person->monthsKept.contains(month);
    default:
        return {};
    }
}

QString PersonMonthsTable::columnTitle(int column) const
{
    return title(Column(column));
}

QString ChangesTable::title(int column, const Reconciliation& reconciliation)
{
    switch (column) {
    case InsuranceNumber:
        return PersonsTable::title(PersonsTable::InsuranceNumber, reconciliation);
    case Name:
        return PersonsTable::title(PersonsTable::Name, reconciliation);
    case Month:
        return MonthTotalsTable::title(MonthTotalsTable::Month);
    default: {
        // The amounts come in pairs of columns, before and then after. An offset of 5 from
        // FirstAmount gives amount 2, and being odd it is the "after" column.
        const int a = (column - FirstAmount) / 2;
        const bool after = (column - FirstAmount) % 2 == 1;
        return QString::fromUtf8(AmountTitles[size_t(a)])
            + (after ? QStringLiteral(": стало") : QStringLiteral(": было"));
    }
    }
}

QString ChangesTable::text(const Reconciliation::Person& person, Column column)
{
    // The month and the amounts have no text here: the CSV writes them as numbers, from the change
    // itself and from amount().
    return column == InsuranceNumber ? person.insuranceNumber
        : column == Name             ? person.name
                                     : QString();
}

// Splits the column into amount and side just as title() does; the two must change together, or
// values would stand under the wrong titles. Columns before FirstAmount must not be passed.
double ChangesTable::amount(const Reconciliation::MonthChange& change, int column)
{
    const size_t a = size_t((column - FirstAmount) / 2);
    return (column - FirstAmount) % 2 == 1 ? change.after[a] : change.before[a];
}

QString UntouchedTable::title(Column column, const Reconciliation& reconciliation)
{
    // Any column but the number is taken for the name, here and in text(), so a third column would
    // need a case in both.
    return PersonsTable::title(column == InsuranceNumber ? PersonsTable::InsuranceNumber
                                                         : PersonsTable::Name,
                               reconciliation);
}

QString UntouchedTable::text(const Reconciliation::Untouched& person, Column column)
{
    return column == InsuranceNumber ? person.insuranceNumber : person.name;
}
