#include "merge/PackRowIds.h"

#include "db/Connection.h"

#include <utility>

namespace {

// Each query walks its child table once and finds the rows of the pack's persons through a list
// of their ids that the engine builds first, so that it costs the same with or without an index
// on the child table. "third_pu_id in (select id + 0 ...)" keeps exactly the rows that a lookup
// with the person's id bound as an integer would select, since "id + 0", like a bound value, has
// no column affinity: the engine compares as the lookup would. In the same way
// "month in (1, ..., 12)" keeps the rows that "month = <m>" selects for some m (a month stored
// as 3.0 or as the text '3' may count), and "month + 0" gives that m; "third_pu_id + 0" gives the
// person's id.
const QString PaymentRows = QStringLiteral(
    "select p.rowid, p.third_pu_id + 0, p.month + 0 from third_pu_payments p"
    " where p.third_pu_id in (select id + 0 from third_pu where package_id = ?)"
    " and p.month in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)");
// The same rows with their amounts.
const QString PaymentRowsWithAmounts = [] {
    QString columns;
    for (const char* column : Reconciliation::AmountColumns)
        columns += QStringLiteral(", p.") + QLatin1String(column);
    return QString(PaymentRows)
        .replace(QStringLiteral("p.month + 0 from"),
                 QStringLiteral("p.month + 0") + columns + QStringLiteral(" from"));
}();
const QString ExperienceRows = QStringLiteral(
    "select e.rowid, e.third_pu_id + 0 from third_pu_experience e"
    " where e.third_pu_id in (select id + 0 from third_pu where package_id = ?)");

// Table names compare without regard to ASCII case, as the engine compares them.
const QString TriggersOnTheTables = QStringLiteral(
    "select exists (select 1 from sqlite_master where type = 'trigger'"
    " and lower(tbl_name) in ('third_pu', 'third_pu_payments', 'third_pu_experience'))");
const QString PersonMonthRows = QStringLiteral(
    "select rowid from third_pu_payments where third_pu_id = ? and month = ?");
const QString PersonPeriods = QStringLiteral(
    "select rowid from third_pu_experience where third_pu_id = ?");

} // namespace

PackRowIds::PackRowIds(Connection& connection, qlonglong packageId, bool withAmounts)
    : m_connection(connection)
    , m_lookUp(connection.scalar(TriggersOnTheTables).toBool())
    , m_withAmounts(withAmounts)
{
    if (m_lookUp)
        return;
    {
        Statement rows(connection, withAmounts ? PaymentRowsWithAmounts : PaymentRows);
        rows.bind(1, packageId);
        while (rows.step()) {
            // The filter gives months 1 to 12 only; a row no month line can reach is left out.
            const qlonglong month = rows.integer(2);
            if (month < 1 || month > 12)
                continue;
            const qlonglong id = rows.integer(1);
            Rows& monthRows = person(id).months[size_t(month - 1)];
            const bool first = monthRows.isEmpty();
            m_severalRowsInAMonth = m_severalRowsInAMonth || !first;
            monthRows.append(rows.integer(0));
            if (!withAmounts)
                continue;
            Reconciliation::Amounts& totals = m_startTotals[size_t(month - 1)];
            std::array<Reconciliation::Amounts, 12>* amounts = personAmounts(id);
            for (int a = 0; a < Reconciliation::AmountCount; ++a) {
                const double amount = rows.real(3 + a);
                totals[size_t(a)] += amount;
                if (first)
                    (*amounts)[size_t(month - 1)][size_t(a)] = amount;
            }
        }
    }
    Statement rows(connection, ExperienceRows);
    rows.bind(1, packageId);
    while (rows.step())
        addExperience(rows.integer(1), rows.integer(0));
}

PackRowIds::Person& PackRowIds::person(qlonglong id)
{
    if (m_last < 0 || id != m_lastId) {
        auto place = m_index.constFind(id);
        if (place == m_index.cend()) {
            place = m_index.insert(id, qsizetype(m_persons.size()));
            m_persons.emplace_back();
        }
        m_lastId = id;
        m_last = *place;
    }
    return m_persons[size_t(m_last)];
}

const PackRowIds::Rows& PackRowIds::payments(qlonglong id, int month)
{
    if (!m_lookUp)
        return person(id).months[size_t(month - 1)];
    m_found.clear();
    Statement rows(m_connection, PersonMonthRows);
    rows.bind(1, id);
    rows.bind(2, qlonglong(month));
    while (rows.step())
        m_found.append(rows.integer(0));
    return m_found;
}

void PackRowIds::addPayment(qlonglong id, int month, qlonglong row)
{
    if (!m_lookUp)
        person(id).months[size_t(month - 1)].append(row);
}

QList<qlonglong> PackRowIds::takeExperience(qlonglong id)
{
    if (!m_lookUp)
        return std::exchange(person(id).experience, {});
    QList<qlonglong> found;
    Statement rows(m_connection, PersonPeriods);
    rows.bind(1, id);
    while (rows.step())
        found.append(rows.integer(0));
    return found;
}

void PackRowIds::addExperience(qlonglong id, qlonglong row)
{
    if (!m_lookUp)
        person(id).experience.append(row);
}

std::array<Reconciliation::Amounts, 12>* PackRowIds::personAmounts(qlonglong id)
{
    Person& found = person(id);
    if (!found.amounts)
        found.amounts = std::make_unique<std::array<Reconciliation::Amounts, 12>>();
    return found.amounts.get();
}

const Reconciliation::MonthAmounts* PackRowIds::startTotals() const
{
    return m_withAmounts && !m_lookUp ? &m_startTotals : nullptr;
}

const Reconciliation::Amounts* PackRowIds::amounts(qlonglong id, int month)
{
    if (!m_withAmounts || m_lookUp)
        return nullptr;
    return &(*personAmounts(id))[size_t(month - 1)];
}

void PackRowIds::setAmounts(qlonglong id, int month, const Reconciliation::Amounts& amounts)
{
    if (m_withAmounts && !m_lookUp)
        (*personAmounts(id))[size_t(month - 1)] = amounts;
}

Reconciliation::MonthAmounts PackRowIds::readTotals(Connection& connection, qlonglong packageId)
{
    // Summed here: grouping by month in the query would sort the rows.
    Statement rows(connection, PaymentRowsWithAmounts);
    rows.bind(1, packageId);
    Reconciliation::MonthAmounts totals{};
    while (rows.step()) {
        const qlonglong month = rows.integer(2);
        if (month < 1 || month > 12)
            continue;
        Reconciliation::Amounts& sums = totals[size_t(month - 1)];
        for (int a = 0; a < Reconciliation::AmountCount; ++a)
            sums[size_t(a)] += rows.real(3 + a);
    }
    return totals;
}
