#include "merge/PackRowIds.h"

#include "db/Connection.h"
#include "db/Schema.h"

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
using namespace Schema;
const QString PaymentRows = QStringLiteral("select p.rowid, p.%1 + 0, p.%2 + 0 from %3 p"
                                           " where p.%1 in (select %4 + 0 from %5 where %6 = ?)"
                                           " and p.%2 in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)")
                                .arg(Payment::PersonId, Payment::Month, Payment::Table, Person::Id,
                                     Person::Table, Person::PackageId);
// The same rows with their amounts, in the columns from AmountsColumn on.
constexpr int AmountsColumn = 3;
const QString PaymentRowsWithAmounts = [] {
    QString columns;
    for (const QLatin1String column : Payment::Amounts)
        columns += QStringLiteral(", p.") + column;
    const QString month = QStringLiteral("p.") + Payment::Month + QStringLiteral(" + 0");
    return QString(PaymentRows)
        .replace(month + QStringLiteral(" from"), month + columns + QStringLiteral(" from"));
}();
const QString ExperienceRows = QStringLiteral("select e.rowid, e.%1 + 0 from %2 e"
                                              " where e.%1 in (select %3 + 0 from %4 where %5 = ?)")
                                   .arg(Period::PersonId, Period::Table, Person::Id, Person::Table,
                                        Person::PackageId);

// Table names compare without regard to ASCII case, as the engine compares them.
const QString TriggersOnTheTables
    = QStringLiteral("select exists (select 1 from sqlite_master where type = 'trigger'"
                     " and lower(tbl_name) in ('%1', '%2', '%3'))")
          .arg(Person::Table, Payment::Table, Period::Table);
const QString PersonMonthRows = QStringLiteral("select rowid from %1 where %2 = ? and %3 = ?")
                                    .arg(Payment::Table, Payment::PersonId, Payment::Month);
const QString PersonPeriods
    = QStringLiteral("select rowid from %1 where %2 = ?").arg(Period::Table, Period::PersonId);

} // namespace

PackRowIds::PackRowIds(Connection& connection, qlonglong packageId, const AmountsRead& amountsRead)
    : m_connection(connection)
    , m_lookUp(connection.scalar(TriggersOnTheTables).toBool())
{
    if (m_lookUp)
        return;
    {
        Statement rows(connection, amountsRead ? PaymentRowsWithAmounts : PaymentRows);
        rows.bind(1, packageId);
        while (rows.step()) {
            // The filter gives months 1 to 12 only; a row no month line can reach is left out.
            const qlonglong month = rows.integer(2);
            if (month < 1 || month > 12)
                continue;
            const qlonglong id = rows.integer(1);
            person(id).months[size_t(month - 1)].append(rows.integer(0));
            if (!amountsRead)
                continue;
            Amounts amounts;
            for (int a = 0; a < AmountCount; ++a)
                amounts[size_t(a)] = rows.real(AmountsColumn + a);
            amountsRead(id, m_last, int(month), amounts);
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

MonthAmounts PackRowIds::readTotals(Connection& connection, qlonglong packageId)
{
    // Summed here: grouping by month in the query would sort the rows.
    Statement rows(connection, PaymentRowsWithAmounts);
    rows.bind(1, packageId);
    MonthAmounts totals{};
    while (rows.step()) {
        const qlonglong month = rows.integer(2);
        if (month < 1 || month > 12)
            continue;
        Amounts& sums = totals[size_t(month - 1)];
        for (int a = 0; a < AmountCount; ++a)
            sums[size_t(a)] += rows.real(AmountsColumn + a);
    }
    return totals;
}
