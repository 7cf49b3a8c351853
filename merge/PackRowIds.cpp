#include "merge/PackRowIds.h"

#include "db/Connection.h"

namespace {

// Each query walks its child table once and finds the person of a row by the person's key, so
// that it costs the same with or without an index on the child table. The join finds the
// person; "third_pu_id = id + 0" then keeps the rows that a lookup with the person's id bound as
// an integer would select, since "id + 0", like a bound value, has no column affinity. The
// months join the same way: the engine decides which of 1 to 12 a stored month equals.
const QString PaymentRows = QStringLiteral(
    "with recursive months(n) as (select 1 union all select n + 1 from months where n < 12)"
    " select p.rowid, t.id, months.n from third_pu_payments p"
    " cross join third_pu t on t.id = p.third_pu_id and p.third_pu_id = t.id + 0"
    " cross join months on p.month = months.n"
    " where t.package_id = ?");
const QString ExperienceRows = QStringLiteral(
    "select e.rowid, t.id from third_pu_experience e"
    " cross join third_pu t on t.id = e.third_pu_id and e.third_pu_id = t.id + 0"
    " where t.package_id = ?");

} // namespace

PackRowIds::PackRowIds(Connection& connection, qlonglong packageId)
{
    {
        Statement rows(connection, PaymentRows);
        rows.bind(1, packageId);
        while (rows.step()) {
            m_payments.insert(monthKey(rows.value(1).toLongLong(), rows.value(2).toInt()),
                              rows.value(0).toLongLong());
        }
    }
    Statement rows(connection, ExperienceRows);
    rows.bind(1, packageId);
    while (rows.step())
        m_experience.insert(rows.value(1).toLongLong(), rows.value(0).toLongLong());
}

QList<qlonglong> PackRowIds::payments(qlonglong person, int month) const
{
    return m_payments.values(monthKey(person, month));
}

void PackRowIds::addPayment(qlonglong person, int month, qlonglong row)
{
    m_payments.insert(monthKey(person, month), row);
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
