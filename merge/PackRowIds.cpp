#include "merge/PackRowIds.h"

#include "db/Connection.h"
#include "db/Schema.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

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
const QString RowAmounts = [] {
    QStringList columns;
    for (const QLatin1String column : Payment::Amounts)
        columns << column;
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ")
        + Payment::Table + QStringLiteral(" where rowid = ?");
}();

// Without a trigger: the ids, and when asked for the amounts, read once and kept in step with
// what the merge writes.
class KeptRowIds final : public PackRowIds
{
public:
    KeptRowIds(Connection& connection, qlonglong packageId, bool amounts);

    const Rows& payments(qlonglong id, int month) override
    {
        return person(id).months[size_t(month - 1)];
    }
    void addPayment(qlonglong id, int month, qlonglong row) override
    {
        person(id).months[size_t(month - 1)].append(row);
    }
    QList<qlonglong> takeExperience(qlonglong id) override
    {
        return std::exchange(person(id).experience, {});
    }
    void addExperience(qlonglong id, qlonglong row) override { person(id).experience.append(row); }

    void newPersonStarted(qlonglong id, const AddMonth& addMonth) override
    {
        Q_UNUSED(addMonth);
        m_newPerson = id;
    }
    bool holdsLinesOf(qlonglong id) const override { return m_newPerson == id; }
    void newPersonEnded(qlonglong id, const AddMonth& addMonth) override
    {
        Q_UNUSED(id);
        m_newPerson.reset();
        for (int month = 1; month <= 12; ++month)
            addMonth(month);
    }

    MonthAmounts totalsBefore() override { return m_foundTotals; }
    Amounts amountsOf(qlonglong id, int month) override
    {
        const qsizetype place = placeOf(id);
        return place < qsizetype(m_amounts.size())
            ? m_amounts[size_t(place)].months[size_t(month - 1)]
            : Amounts{};
    }
    void noteWritten(qlonglong id, int month, const Amounts& amounts) override
    {
        amountsAt(placeOf(id)).months[size_t(month - 1)] = amounts;
    }
    Amounts amountsAfter(qlonglong id, int month, const Amounts& written) override
    {
        Q_UNUSED(id);
        Q_UNUSED(month);
        return written;
    }
    MonthAmounts totalsAfter(const MonthAmounts& moved) override;

private:
    // Everything of one person in one place, so that the lines of a record, which come one
    // after another, look the person up once.
    struct Person {
        std::array<Rows, 12> months;
        QList<qlonglong> experience;
    };
    Person& person(qlonglong id);
    // The person's place among those kept here: 0, 1, ... in the order the rows first named
    // them, a person added by the merge taking the next one; their amounts are kept by place.
    qsizetype placeOf(qlonglong id)
    {
        person(id);
        return m_last;
    }
    // The amounts of each person's months, as the first row of the month holds them.
    struct PersonAmounts {
        std::array<Amounts, 12> months{};
        quint16 read = 0; // bit m - 1: a row of month m was read
    };
    // The amounts kept of the person at a place, made empty the first time.
    PersonAmounts& amountsAt(qsizetype place);

    Connection& m_connection;
    qlonglong m_packageId;
    std::vector<Person> m_persons;
    QHash<qlonglong, qsizetype> m_index; // person id -> place in m_persons
    qlonglong m_lastId = 0;
    qsizetype m_last = -1;
    std::optional<qlonglong> m_newPerson; // created by the current record, its rows held
    std::deque<PersonAmounts> m_amounts;  // by the person's place
    MonthAmounts m_foundTotals{};         // the rows' totals as the walk found them
    bool m_severalRowsInAMonth = false;
};

KeptRowIds::KeptRowIds(Connection& connection, qlonglong packageId, bool amounts)
    : m_connection(connection)
    , m_packageId(packageId)
{
    {
        Statement rows(connection, amounts ? PaymentRowsWithAmounts : PaymentRows);
        rows.bind(1, packageId);
        while (rows.step()) {
            // The filter gives months 1 to 12 only; a row no month line can reach is left out.
            const qlonglong month = rows.integer(2);
            if (month < 1 || month > 12)
                continue;
            const qlonglong id = rows.integer(1);
            person(id).months[size_t(month - 1)].append(rows.integer(0));
            if (!amounts)
                continue;
            Amounts read;
            for (int a = 0; a < AmountCount; ++a)
                read[size_t(a)] = rows.real(AmountsColumn + a);
            Amounts& totals = m_foundTotals[size_t(month - 1)];
            for (int a = 0; a < AmountCount; ++a)
                totals[size_t(a)] += read[size_t(a)];
            // A person's month with several rows: the merge's updates write them all alike, of
            // which only the first's amounts are kept here.
            PersonAmounts& known = amountsAt(m_last);
            const quint16 bit = quint16(1u << (month - 1));
            if (known.read & bit) {
                m_severalRowsInAMonth = true;
                continue;
            }
            known.read |= bit;
            known.months[size_t(month - 1)] = read;
        }
    }
    Statement rows(connection, ExperienceRows);
    rows.bind(1, packageId);
    while (rows.step())
        addExperience(rows.integer(1), rows.integer(0));
}

KeptRowIds::Person& KeptRowIds::person(qlonglong id)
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

KeptRowIds::PersonAmounts& KeptRowIds::amountsAt(qsizetype place)
{
    if (place >= qsizetype(m_amounts.size()))
        m_amounts.resize(size_t(place) + 1);
    return m_amounts[size_t(place)];
}

MonthAmounts KeptRowIds::totalsAfter(const MonthAmounts& moved)
{
    // The tests hold the totals so made to the rows' own sums.
    if (m_severalRowsInAMonth)
        return readTotals(m_connection, m_packageId);
    MonthAmounts after{};
    for (int m = 0; m < 12; ++m) {
        for (int a = 0; a < AmountCount; ++a)
            after[size_t(m)][size_t(a)] = m_foundTotals[size_t(m)][size_t(a)]
                + moved[size_t(m)][size_t(a)];
    }
    return after;
}

// With a trigger: nothing kept, every row and amount looked up in the tables when needed.
class LookedUpRowIds final : public PackRowIds
{
public:
    LookedUpRowIds(Connection& connection, qlonglong packageId)
        : m_connection(connection)
        , m_packageId(packageId)
    { }

    const Rows& payments(qlonglong id, int month) override
    {
        m_found.clear();
        Statement rows(m_connection, PersonMonthRows);
        rows.bind(1, id);
        rows.bind(2, qlonglong(month));
        while (rows.step())
            m_found.append(rows.integer(0));
        return m_found;
    }
    void addPayment(qlonglong id, int month, qlonglong row) override
    {
        Q_UNUSED(id);
        Q_UNUSED(month);
        Q_UNUSED(row);
    }
    QList<qlonglong> takeExperience(qlonglong id) override
    {
        QList<qlonglong> found;
        Statement rows(m_connection, PersonPeriods);
        rows.bind(1, id);
        while (rows.step())
            found.append(rows.integer(0));
        return found;
    }
    void addExperience(qlonglong id, qlonglong row) override
    {
        Q_UNUSED(id);
        Q_UNUSED(row);
    }

    void newPersonStarted(qlonglong id, const AddMonth& addMonth) override
    {
        Q_UNUSED(id);
        for (int month = 1; month <= 12; ++month)
            addMonth(month);
    }
    bool holdsLinesOf(qlonglong id) const override
    {
        Q_UNUSED(id);
        return false;
    }
    void newPersonEnded(qlonglong id, const AddMonth& addMonth) override
    {
        Q_UNUSED(id);
        Q_UNUSED(addMonth);
    }

    MonthAmounts totalsBefore() override { return readTotals(m_connection, m_packageId); }
    Amounts amountsOf(qlonglong id, int month) override;
    void noteWritten(qlonglong id, int month, const Amounts& amounts) override
    {
        Q_UNUSED(id);
        Q_UNUSED(month);
        Q_UNUSED(amounts);
    }
    // A trigger may have changed what the lines wrote, or ignored it: the row tells.
    Amounts amountsAfter(qlonglong id, int month, const Amounts& written) override
    {
        Q_UNUSED(written);
        return amountsOf(id, month);
    }
    MonthAmounts totalsAfter(const MonthAmounts& moved) override
    {
        Q_UNUSED(moved);
        return readTotals(m_connection, m_packageId);
    }

private:
    Connection& m_connection;
    qlonglong m_packageId;
    Rows m_found; // the rows looked up last
};

Amounts LookedUpRowIds::amountsOf(qlonglong id, int month)
{
    Amounts amounts{};
    const Rows& rows = payments(id, month);
    if (rows.isEmpty())
        return amounts;
    Statement select(m_connection, RowAmounts);
    select.bind(1, rows.first());
    if (select.step()) {
        for (int a = 0; a < AmountCount; ++a)
            amounts[size_t(a)] = select.value(a).toDouble();
    }
    return amounts;
}

} // namespace

std::unique_ptr<PackRowIds> PackRowIds::read(Connection& connection, qlonglong packageId,
                                             bool amounts)
{
    // The one place that asks: with a trigger on the tables, nothing is kept.
    if (connection.scalar(TriggersOnTheTables).toBool())
        return std::make_unique<LookedUpRowIds>(connection, packageId);
    return std::make_unique<KeptRowIds>(connection, packageId, amounts);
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
