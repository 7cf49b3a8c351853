#include "merge/LineWriter.h"

#include "core/Failure.h"
#include "core/Text.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "merge/MergeCounts.h"
#include "merge/PackFormat.h"
#include "merge/PackRowIds.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// The columns of the values of a month line: the min wage code (field 14), then the amounts
// (fields 3 to 9).
constexpr std::array<const char*, LineWriter::ValueCount> ValueColumns = {
    "min_wage_code",
    "payment_sum",
    "aid_sum",
    "ins_accrued_contrib_worker",
    "ins_accrued_contrib_pension",
    "ins_accrued_contrib_social",
    "ins_paid_contrib_worker",
    "ins_paid_contrib_payer",
};
constexpr int FirstAmountField = 3;
constexpr int MinWageField = 14;

Failure notAnAmount(QStringView text)
{
    return Failure(QStringLiteral("Сумма '%1' в строке начислений не является числом").arg(text));
}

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

int LineWriter::readMonth(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    const bool whole = i == text.size() && i > digitsStart;
    if (whole
        && (negative ? value <= qint64(std::numeric_limits<int>::max()) + 1
                     : value <= std::numeric_limits<int>::max()))
        return int(negative ? -value : value);
    throw Failure(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QString LineWriter::withDecimalPoint(QString amount)
{
    const qsizetype comma = amount.indexOf(u',');
    if (comma >= 0)
        amount[comma] = u'.';
    return amount;
}

double LineWriter::readAmount(QStringView text)
{
    double value = 0;
    if (!parseAmount(text, false, value))
        throw notAnAmount(text);
    return value;
}

bool LineWriter::parseAmount(QStringView text, bool commaIsPoint, double& value)
{
    // One pass checks the form: an optional minus, digits with at most one point (the first
    // comma taking its place when commaIsPoint). The usual amount, up to 15 digits, is then a
    // whole number of units divided by a power of ten that doubles hold exactly: one division,
    // rounded as the standard library rounds. Longer ones go to the library itself.
    const QStringView number = Text::trimmed(text);
    const qsizetype size = number.size();
    const bool negative = size > 0 && number[0] == u'-';
    qint64 units = 0;
    int digits = 0;
    int decimals = -1;
    bool commaSeen = !commaIsPoint;
    for (qsizetype i = negative ? 1 : 0; i < size; ++i) {
        char16_t c = number[i].unicode();
        if (c == u',' && !commaSeen) {
            commaSeen = true;
            c = u'.';
        }
        if (c >= u'0' && c <= u'9') {
            if (++digits <= 15)
                units = units * 10 + (c - u'0');
            if (decimals >= 0)
                ++decimals;
        } else if (c == u'.' && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    if (digits <= 15) {
        static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        value = double(units) / Powers[std::max(decimals, 0)];
        if (negative)
            value = -value;
        return true;
    }
    QByteArray ascii = number.toLatin1();
    if (commaIsPoint) {
        const qsizetype comma = ascii.indexOf(',');
        if (comma >= 0)
            ascii[comma] = '.';
    }
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(),
                                              value);
    return error == std::errc() && end == ascii.constData() + ascii.size();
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

void LineWriter::applyAccrualLine(QStringView line, PersonState state)
{
    const PackFormat::Fields fields(line);
    const QStringView monthText = fields.view(2);
    const int month = readMonth(monthText);
    // A month that no row of a person can hold is refused before anything of the line is used.
    if (month < 1 || month > 12)
        throw Failure(QStringLiteral("Номер месяца '%1' в строке начислений вне диапазона 1-12")
                          .arg(monthText));
    if (state == PersonState::ExistingPerson && month <= m_monthsToKeep) {
        if (m_counts)
            ++m_counts->monthsKept;
        return;
    }

    // The values that are there, read before anything is written: a bad amount writes nothing.
    unsigned present = 0;
    QString minWage = fields.text(MinWageField);
    if (Text::trimmed(minWage).size() == 1)
        minWage.prepend(u'0');
    if (!isBlank(minWage))
        present |= 1u;
    std::array<double, ValueCount> amounts{};
    for (int v = 1; v < ValueCount; ++v) {
        const QStringView field = fields.view(FirstAmountField + v - 1);
        if (isBlank(field))
            continue;
        // The first comma is the decimal point; the failure names the text as it then reads.
        if (!parseAmount(field, true, amounts[v]))
            throw notAnAmount(withDecimalPoint(field.toString()));
        present |= 1u << v;
    }

    // Column names come from the list above, never from the pack: only values are bound.
    const qlonglong id = personId();
    const auto bindValues = [&](Statement& statement, int index) {
        if (present & 1u)
            statement.bind(index++, QStringView(minWage));
        for (int v = 1; v < ValueCount; ++v) {
            if (present & (1u << v))
                statement.bind(index++, amounts[v]);
        }
        for (const qlonglong fixed : {qlonglong(1), qlonglong(28), qlonglong(6), id, id})
            statement.bind(index++, fixed);
        return index;
    };

    const PackRowIds::Rows& rows = m_rows.payments(id, month);
    for (const qlonglong row : rows) {
        Statement update(m_db.connection, updateSql(present));
        update.bind(bindValues(update, 1), row);
        update.run();
    }
    if (rows.isEmpty()) {
        // rows is not used after this: adding to the map may move it.
        Statement insert(m_db.connection, insertSql(present));
        insert.bind(1, qlonglong(month));
        bindValues(insert, 2);
        insert.run();
        m_rows.addPayment(id, month, m_db.connection.lastInsertRowId());
    }
    if (m_counts)
        ++m_counts->monthLines;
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
}
