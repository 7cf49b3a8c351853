#include "merge/LineWriter.h"

#include "core/Failure.h"
#include "core/Text.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "pack/PackFormat.h"
#include "merge/PackRowIds.h"
#include "merge/WalkObserver.h"

#include <optional>
#include <utility>

namespace {

using namespace Schema;

// The columns of the values of a month line: the min wage code, then the amounts, each in the
// column of its field.
static_assert(Payment::Amounts.size() == AmountCount, "a column for each amount of a month line");
constexpr std::array<QLatin1String, LineWriter::ValueCount> ValueColumns = [] {
    std::array<QLatin1String, LineWriter::ValueCount> columns{Payment::MinWageCode};
    for (int a = 0; a < AmountCount; ++a)
        columns[size_t(a) + 1] = Payment::Amounts[size_t(a)];
    return columns;
}();
// The contribution rates in percent that every month row the merge writes gets, each beside its
// column: the worker's, the pension fund's and the social fund's.
struct Rate {
    QLatin1String column;
    qlonglong percent;
};
constexpr std::array<Rate, 3> Rates{{
    {Payment::PayPercentWorker, 1},
    {Payment::PayPercentPension, 28},
    {Payment::PayPercentSocial, 6},
}};
// What every update and insert of a month row writes besides the values of its line: the
// rates, and the person twice.
const QString FixedColumns = listed(
    {Rates[0].column, Rates[1].column, Rates[2].column, Payment::PersonId, Payment::OriginalId});

bool isBlank(QStringView text)
{
    return Text::trimmed(text).isEmpty();
}

} // namespace

LineWriter::LineWriter(Database& database, PackRowIds& rows, WorkLog& log, WalkObserver& observer,
                       int monthsToKeep, ExperienceMode experienceMode)
    : m_db(database)
    , m_rows(rows)
    , m_log(log)
    , m_observer(observer)
    , m_monthsToKeep(monthsToKeep)
    , m_experienceMode(experienceMode)
{ }

void LineWriter::clearExperience()
{
    if (m_experienceMode != ExperienceMode::Replace)
        return;
    // Exactly the rows that "where third_pu_id = <person>" deletes.
    for (const qlonglong row : m_rows.takeExperience(m_person)) {
        static const QString sql
            = QStringLiteral("delete from %1 where rowid = ?").arg(Period::Table);
        Statement remove(m_db.connection, sql);
        remove.bind(1, row);
        remove.run();
    }
}

// The name comes from the last setRecord; with an earlier record still set, the message would
// point to the wrong person.
Failure LineWriter::badValue(int lineNumber, const QString& what) const
{
    return Failure(QStringLiteral("Строка %1 файла пачки (сотрудник %2): %3")
                       .arg(QString::number(lineNumber), m_record.named(), what));
}

// The text is built on the first use of a mask and kept in that mask's slot, one of 256. Mask 5
// (bits 0 and 2) gives the code, the second amount, the five fixed columns and the rowid: 8 marks.
// Mask 0 is still valid SQL, as the fixed columns follow.
const QString& LineWriter::updateSql(unsigned present)
{
    QString& sql = m_updateSql[present];
    if (sql.isEmpty()) {
        sql = QStringLiteral("update %1 set ").arg(Payment::Table);
        for (int v = 0; v < ValueCount; ++v) {
            if (present & (1u << v))
                sql += ValueColumns[v] + QStringLiteral(" = ?, ");
        }
        // The replace puts " = ?" after each fixed name but the last, which has no separator
        // behind it; the appended text supplies that one.
        sql += QString(FixedColumns).replace(QStringLiteral(", "), QStringLiteral(" = ?, "))
            + QStringLiteral(" = ? where rowid = ?");
    }
    return sql;
}

// The month comes first, then the present values by rising v, then the fixed columns: the order in
// which the callers and bindValues bind.
const QString& LineWriter::insertSql(unsigned present)
{
    QString& sql = m_insertSql[present];
    if (sql.isEmpty()) {
        QString columns = Payment::Month;
        QString marks = QStringLiteral("?");
        for (int v = 0; v < ValueCount; ++v) {
            if (present & (1u << v)) {
                columns += QStringLiteral(", ") + ValueColumns[v];
                marks += QStringLiteral(", ?");
            }
        }
        // The five literal marks match FixedColumns; a column added there needs a mark here and a
        // value in bindValues.
        sql = QStringLiteral("insert into %1 (%2, %3) values (%4, ?, ?, ?, ?, ?)")
                  .arg(Payment::Table, columns, FixedColumns, marks);
    }
    return sql;
}

void LineWriter::applyAccrualLine(QStringView line, int lineNumber)
{
    const PackFormat::Fields fields(line);
    // A month that no row of a person can hold is refused before anything of the line is used.
    const PackFormat::MonthNumber monthRead = PackFormat::monthOf(fields);
    if (!monthRead.problem.isEmpty())
        throw badValue(lineNumber, monthRead.problem);
    const int month = monthRead.number;
    const qlonglong id = m_person;
    const bool newPerson = m_newPerson == id;
    if (!newPerson && month <= m_monthsToKeep) {
        m_observer.monthKept(month, fields);
        return;
    }

    // The values that are there, read before anything is written: a bad amount writes nothing.
    MonthValues values;
    values.minWage = PackFormat::minWageCode(fields);
    if (!isBlank(values.minWage))
        values.present |= 1u;
    for (int v = 1; v < ValueCount; ++v) {
        const QStringView field = fields.view(PackFormat::Month::amountField(v - 1));
        if (isBlank(field))
            continue;
        const std::optional<double> amount = PackFormat::readAmount(field);
        if (!amount)
            throw badValue(lineNumber, PackFormat::notAnAmount(field));
        values.amounts[v] = *amount;
        values.present |= 1u << v;
    }

    WalkObserver::MonthLine read{id, month, values.present, {}, newPerson};
    for (int v = 1; v < ValueCount; ++v)
        read.amounts[size_t(v - 1)] = values.amounts[size_t(v)]; // 0 where left out
    m_observer.monthLineRead(read);
    if (newPerson && m_rows.holdsLinesOf(id)) {
        m_observer.monthLineWritten();
        // A later line of the same month writes over the values it has, as its update would.
        std::optional<MonthValues>& held = m_newMonths[size_t(month - 1)];
        if (!held) {
            held = values;
            return;
        }
        if (values.present & 1u)
            held->minWage = values.minWage;
        for (int v = 1; v < ValueCount; ++v) {
            if (values.present & (1u << v))
                held->amounts[v] = values.amounts[v];
        }
        held->present |= values.present;
        return;
    }

    const PackRowIds::Rows& rows = m_rows.payments(id, month);
    for (const qlonglong row : rows) {
        Statement update(m_db.connection, updateSql(values.present));
        update.bind(bindValues(update, 1, values, id), row);
        update.run();
    }
    if (rows.isEmpty()) {
        // rows is not used after this: adding to the map may move it.
        Statement insert(m_db.connection, insertSql(values.present));
        insert.bind(1, qlonglong(month));
        bindValues(insert, 2, values, id);
        insert.run();
        m_rows.addPayment(id, month, m_db.connection.lastInsertRowId());
    }
    m_observer.monthLineWritten();
}

// Column names come from the list above, never from the pack: only values are bound.
int LineWriter::bindValues(Statement& statement, int index, const MonthValues& values,
                           qlonglong id) const
{
    if (values.present & 1u)
        statement.bind(index++, QStringView(values.minWage));
    for (int v = 1; v < ValueCount; ++v) {
        if (values.present & (1u << v))
            statement.bind(index++, values.amounts[v]);
    }
    for (const Rate& rate : Rates)
        statement.bind(index++, rate.percent);
    for (const qlonglong person : {id, id})
        statement.bind(index++, person);
    return index;
}

void LineWriter::startNewPerson(qlonglong id)
{
    m_newPerson = id;
    m_newMonths.fill(std::nullopt);
    m_rows.newPersonStarted(id, [&](int month) { addEmptyMonth(id, month); });
}

void LineWriter::finishRecord()
{
    m_observer.recordEnded();
    const std::optional<qlonglong> created = std::exchange(m_newPerson, std::nullopt);
    if (!created)
        return;
    const qlonglong id = *created;
    // Where its rows are held, they are added now, with the values its lines left.
    m_rows.newPersonEnded(id, [&](int month) {
        const std::optional<MonthValues>& values = m_newMonths[size_t(month - 1)];
        if (values) {
            Statement insert(m_db.connection, insertSql(values->present));
            insert.bind(1, qlonglong(month));
            bindValues(insert, 2, *values, id);
            insert.run();
            m_rows.addPayment(id, month, m_db.connection.lastInsertRowId());
        } else {
            addEmptyMonth(id, month);
        }
    });
}

void LineWriter::addEmptyMonth(qlonglong person, int month)
{
    static const QString sql = QStringLiteral("insert into %1 (%2) values (?, ?, ?)")
                                   .arg(Payment::Table,
                                        listed({Payment::Month, Payment::PersonId,
                                                Payment::OriginalId}));
    Statement insert(m_db.connection, sql);
    insert.bind(1, qlonglong(month));
    insert.bind(2, person);
    insert.bind(3, person);
    insert.run();
    m_rows.addPayment(person, month, m_db.connection.lastInsertRowId());
}

void LineWriter::applyExperienceLine(QStringView line)
{
    m_log.addLine(QStringLiteral("Загружаем сведения о стаже"));
    const PackFormat::Period period = PackFormat::periodOf(PackFormat::Fields(line));
    if (!PackFormat::hasDates(period))
        return;
    const qlonglong id = m_person;
    static const QString sql = QStringLiteral("insert into %1 (%2) values (?, ?, ?, ?, ?)")
                                   .arg(Period::Table,
                                        listed({Period::StartDate, Period::EndDate,
                                                Period::ActivityCode, Period::PersonId,
                                                Period::OriginalId}));
    Statement insert(m_db.connection, sql);
    insert.bind(1, period.start);
    insert.bind(2, period.end);
    insert.bind(3, period.activityCode);
    insert.bind(4, id);
    insert.bind(5, id);
    insert.run();
    m_rows.addExperience(id, m_db.connection.lastInsertRowId());
    m_observer.periodWritten();
}
