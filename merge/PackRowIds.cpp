#include "merge/PackRowIds.h"

#include "db/Connection.h"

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
const QString ExperienceRows = QStringLiteral(
    "select e.rowid, e.third_pu_id + 0 from third_pu_experience e"
    " where e.third_pu_id in (select id + 0 from third_pu where package_id = ?)");

} // namespace

PackRowIds::PackRowIds(Connection& connection, qlonglong packageId)
{
    {
        Statement rows(connection, PaymentRows);
        rows.bind(1, packageId);
        while (rows.step()) {
            addPayment(rows.integer(1), int(rows.integer(2)), rows.integer(0));
        }
    }
    Statement rows(connection, ExperienceRows);
    rows.bind(1, packageId);
    while (rows.step())
        m_experience.insert(rows.integer(1), rows.integer(0));
}

const PackRowIds::Rows& PackRowIds::payments(qlonglong person, int month) const
{
    static const Rows none;
    const auto found = m_payments.constFind(monthKey(person, month));
    return found == m_payments.cend() ? none : *found;
}

void PackRowIds::addPayment(qlonglong person, int month, qlonglong row)
{
    m_payments[monthKey(person, month)].append(row);
}

QList<qlonglong> PackRowIds::takeExperience(qlonglong person)
{
    const QList<qlonglong> rows = m_experience.values(person);
    m_experience.remove(person);
    return rows;
}

void PackRowIds::addExperience(qlonglong person, qlonglong row)
{
    m_experience.insert(person, row);
}
