#include "merge/LineWriter.h"

#include "core/Failure.h"
#include "core/Text.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "merge/MergeCounts.h"
#include "merge/PackFormat.h"
#include "merge/PackRowIds.h"
#include "merge/Reconciliation.h"

#include <optional>
#include <utility>

namespace {

// The columns of the values of a month line: the min wage code (field 14), then the amounts
// (fields 3 to 9).
constexpr std::array<const char*, LineWriter::ValueCount> ValueColumns = [] {
    std::array<const char*, LineWriter::ValueCount> columns{"min_wage_code"};
    for (int a = 0; a < Reconciliation::AmountCount; ++a)
        columns[size_t(a + 1)] = Reconciliation::AmountColumns[size_t(a)];
    return columns;
}();
constexpr int FirstAmountField = 3;
constexpr int MinWageField = 14;

bool isBlank(QStringView text)
{
    return Text::trimmed(text).isEmpty();
}

} // namespace

LineWriter::LineWriter(Database& database, PackRowIds& rows, WorkLog& log, int monthsToKeep,
                       ExperienceMode experienceMode)
    : m_db(database)
    , m_rows(rows)
    , m_log(log)
    , m_monthsToKeep(monthsToKeep)
    , m_experienceMode(experienceMode)
    , m_idColumn(database.persons.columnIndex(QStringLiteral("id")))
{
    if (m_idColumn < 0)
        throw Failure(QStringLiteral("Поле 'id' не найдено"));
}

qlonglong LineWriter::personId() const
{
    const DbList& persons = m_db.persons;
    return persons.valueAt(persons.currentRow(), m_idColumn).toLongLong();
}

void LineWriter::clearExperience()
{
    if (m_experienceMode != ExperienceMode::Replace)
        return;
    // Exactly the rows that "where third_pu_id = <person>" deletes.
    for (const qlonglong row : m_rows.takeExperience(personId())) {
        Statement remove(m_db.connection,
                         QStringLiteral("delete from third_pu_experience where rowid = ?"));
        remove.bind(1, row);
        remove.run();
    }
}

Failure LineWriter::badValue(int lineNumber, const QString& what) const
{
    return Failure(QStringLiteral("Строка %1 файла пачки (сотрудник %2): %3")
                       .arg(QString::number(lineNumber), m_record.named(), what));
}

const QString& LineWriter::updateSql(unsigned present)
{
    QString& sql = m_updateSql[present];
    if (sql.isEmpty()) {
        sql = QStringLiteral("update third_pu_payments set ");
        for (int v = 0; v < ValueCount; ++v) {
            if (present & (1u << v))
                sql += QLatin1String(ValueColumns[v]) + QStringLiteral(" = ?, ");
        }
        sql += QStringLiteral("ins_pay_percent_worker = ?, ins_pay_percent_pension = ?,"
                              " ins_pay_percent_social = ?, third_pu_id = ?,"
                              " third_pu_original_id = ? where rowid = ?");
    }
    return sql;
}

const QString& LineWriter::insertSql(unsigned present)
{
    QString& sql = m_insertSql[present];
    if (sql.isEmpty()) {
        QString columns = QStringLiteral("month");
        QString marks = QStringLiteral("?");
        for (int v = 0; v < ValueCount; ++v) {
            if (present & (1u << v)) {
                columns += QStringLiteral(", ") + QLatin1String(ValueColumns[v]);
                marks += QStringLiteral(", ?");
            }
        }
        sql = QStringLiteral("insert into third_pu_payments (") + columns
            + QStringLiteral(", ins_pay_percent_worker, ins_pay_percent_pension,"
                             " ins_pay_percent_social, third_pu_id, third_pu_original_id)"
                             " values (")
            + marks + QStringLiteral(", ?, ?, ?, ?, ?)");
    }
    return sql;
}

void LineWriter::applyAccrualLine(QStringView line, int lineNumber)
{
    const PackFormat::Fields fields(line);
    const QStringView monthText = fields.view(2);
    const std::optional<int> monthRead = PackFormat::readMonth(monthText);
    if (!monthRead)
        throw badValue(
            lineNumber,
            QStringLiteral("номер месяца \"%1\" не является целым числом").arg(monthText));
    const int month = *monthRead;
    // A month that no row of a person can hold is refused before anything of the line is used.
    if (month < 1 || month > 12)
        throw badValue(lineNumber,
                       QStringLiteral("номер месяца \"%1\" вне диапазона 1-12").arg(monthText));
    const qlonglong id = personId();
    const bool newPerson = m_newPerson == id;
    if (!newPerson && month <= m_monthsToKeep) {
        if (m_counts)
            ++m_counts->monthsKept;
        if (m_reconciliation) {
            addKeptToPackTotals(fields, month);
            m_reconciliation->persons.last().monthsKept << month;
        }
        return;
    }

    // The values that are there, read before anything is written: a bad amount writes nothing.
    MonthValues values;
    values.minWage = fields.text(MinWageField);
    if (Text::trimmed(values.minWage).size() == 1)
        values.minWage.prepend(u'0');
    if (!isBlank(values.minWage))
        values.present |= 1u;
    for (int v = 1; v < ValueCount; ++v) {
        const QStringView field = fields.view(FirstAmountField + v - 1);
        if (isBlank(field))
            continue;
        const std::optional<double> amount = PackFormat::readAmount(field);
        if (!amount)
            throw badValue(lineNumber,
                           QStringLiteral("сумма \"%1\" не является числом").arg(field));
        values.amounts[v] = *amount;
        values.present |= 1u << v;
    }

    if (m_reconciliation) {
        Reconciliation::Amounts& totals = m_reconciliation->pack[size_t(month - 1)];
        for (int v = 1; v < ValueCount; ++v)
            totals[size_t(v - 1)] += values.amounts[size_t(v)]; // 0 where left out
        noteChange(id, month, values, newPerson);
    }
    if (newPerson && !m_rows.looksUp()) {
        if (m_counts)
            ++m_counts->monthLines;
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
    if (m_counts)
        ++m_counts->monthLines;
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
    for (const qlonglong fixed : {qlonglong(1), qlonglong(28), qlonglong(6), id, id})
        statement.bind(index++, fixed);
    return index;
}

void LineWriter::startNewPerson(qlonglong id)
{
    m_newPerson = id;
    if (m_rows.looksUp()) {
        for (int month = 1; month <= 12; ++month)
            addEmptyMonth(id, month);
        return;
    }
    m_newMonths.fill(std::nullopt);
}

void LineWriter::finishRecord()
{
    if (m_reconciliation) {
        Reconciliation::Person* person = nullptr;
        for (std::optional<Reconciliation::MonthChange>& change : m_changes) {
            if (!change)
                continue;
            if (!person)
                person = &m_reconciliation->persons.last();
            person->monthsWritten << change->month;
            // A trigger may have changed what the lines wrote, or ignored it: the row tells.
            if (m_rows.looksUp())
                change->after = storedAmounts(m_changedPerson, change->month);
            if (change->before != change->after) {
                person->changes << *change;
                Reconciliation::Amounts& moved = m_reconciliation->moved[size_t(change->month - 1)];
                for (int a = 0; a < Reconciliation::AmountCount; ++a)
                    moved[size_t(a)] += change->after[size_t(a)] - change->before[size_t(a)];
            }
            change.reset();
        }
    }
    const std::optional<qlonglong> created = std::exchange(m_newPerson, std::nullopt);
    if (!created || m_rows.looksUp())
        return; // no person created, or its rows came with it
    const qlonglong id = *created;
    for (int month = 1; month <= 12; ++month) {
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
    }
}

void LineWriter::addEmptyMonth(qlonglong person, int month)
{
    Statement insert(m_db.connection,
                     QStringLiteral("insert into third_pu_payments (month,"
                                    " third_pu_id, third_pu_original_id)"
                                    " values (?, ?, ?)"));
    insert.bind(1, qlonglong(month));
    insert.bind(2, person);
    insert.bind(3, person);
    insert.run();
    m_rows.addPayment(person, month, m_db.connection.lastInsertRowId());
}

void LineWriter::applyExperienceLine(QStringView line)
{
    m_log.addLine(QStringLiteral("Загружаем сведения о стаже"));
    const PackFormat::Fields fields(line);
    const QStringView start = fields.view(2);
    const QStringView end = fields.view(3);
    if (Text::trimmed(start).size() != 10 || Text::trimmed(end).size() != 10)
        return;
    const qlonglong id = personId();
    Statement insert(m_db.connection,
                     QStringLiteral("insert into third_pu_experience (start_date, end_date,"
                                    " activity_code, third_pu_id, third_pu_original_id)"
                                    " values (?, ?, ?, ?, ?)"));
    insert.bind(1, start);
    insert.bind(2, end);
    insert.bind(3, fields.view(5));
    insert.bind(4, id);
    insert.bind(5, id);
    insert.run();
    m_rows.addExperience(id, m_db.connection.lastInsertRowId());
    if (m_counts)
        ++m_counts->experienceLines;
    if (m_reconciliation)
        ++m_reconciliation->persons.last().experienceWritten;
}

void LineWriter::addKeptToPackTotals(const PackFormat::Fields& fields, int month)
{
    // A kept month's line is not read for writing: an amount there that is no number stops
    // nothing, and is no part of the totals.
    Reconciliation::Amounts& totals = m_reconciliation->pack[size_t(month - 1)];
    for (int a = 0; a < Reconciliation::AmountCount; ++a) {
        const QStringView field = fields.view(FirstAmountField + a);
        if (isBlank(field))
            continue;
        if (const std::optional<double> amount = PackFormat::readAmount(field))
            totals[size_t(a)] += *amount;
    }
}

void LineWriter::noteChange(qlonglong id, int month, const MonthValues& values, bool newPerson)
{
    m_changedPerson = id;
    std::optional<Reconciliation::MonthChange>& change = m_changes[size_t(month - 1)];
    if (!change) {
        // The record's first line of the month: finishRecord lists the months in order.
        change = Reconciliation::MonthChange{month, {}, {}};
        // A created person had no row: its months start from nothing.
        if (!newPerson)
            change->before = storedAmounts(id, month);
        change->after = change->before;
    }
    for (int v = 1; v < ValueCount; ++v) {
        if (values.present & (1u << v))
            change->after[size_t(v - 1)] = values.amounts[size_t(v)];
    }
    // A later record of the same person starts from what this one leaves.
    m_rows.setAmounts(id, month, change->after);
}

// The amounts of the person's row of the month (the first, where the outside program keeps
// several, as its updates write them all alike), as the rows' ids keep them, or else read;
// nothing where it has none yet.
Reconciliation::Amounts LineWriter::storedAmounts(qlonglong id, int month)
{
    if (const Reconciliation::Amounts* kept = m_rows.amounts(id, month))
        return *kept;
    Reconciliation::Amounts amounts{};
    const PackRowIds::Rows& rows = m_rows.payments(id, month);
    if (rows.isEmpty())
        return amounts;
    static const QString sql = [] {
        QStringList columns;
        for (const char* column : Reconciliation::AmountColumns)
            columns << QLatin1String(column);
        return QStringLiteral("select ") + columns.join(QStringLiteral(", "))
            + QStringLiteral(" from third_pu_payments where rowid = ?");
    }();
    Statement select(m_db.connection, sql);
    select.bind(1, rows.first());
    if (select.step()) {
        for (int a = 0; a < Reconciliation::AmountCount; ++a)
            amounts[size_t(a)] = select.value(a).toDouble();
    }
    return amounts;
}
