#include "merge/LineWriter.h"

#include "core/Failure.h"
#include "core/Text.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "merge/MergeCounts.h"
#include "merge/PackFormat.h"

#include <QStringList>
#include <QVariantList>

#include <array>
#include <limits>

namespace {

// The amounts of a month line: fields 3 to 9, and the columns they feed.
constexpr std::array<const char*, 7> AmountColumns = {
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

bool isBlank(const QString& text)
{
    return Text::trimmed(text).isEmpty();
}

} // namespace

LineWriter::LineWriter(Database& database, WorkLog& log, int monthsToKeep,
                       ExperienceMode experienceMode)
    : m_db(database)
    , m_log(log)
    , m_monthsToKeep(monthsToKeep)
    , m_experienceMode(experienceMode)
{
}

qlonglong LineWriter::personId() const
{
    return m_db.PersonList.value(QStringLiteral("id")).toLongLong();
}

void LineWriter::ClearExperience()
{
    if (m_experienceMode != ExperienceMode::Replace)
        return;
    m_db.FDConnection1.execute(
        QStringLiteral("delete from third_pu_experience where third_pu_id = ?"), {personId()});
}

int LineWriter::readMonth(const QString& text)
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
    if (whole && (negative ? value <= qint64(std::numeric_limits<int>::max()) + 1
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

double LineWriter::readAmount(const QString& text)
{
    const QStringView number = Text::trimmed(text);
    qsizetype i = 0;
    if (i < number.size() && number[i] == u'-')
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < number.size(); ++i) {
        const QChar c = number[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && points == 0)
            ++points;
        else
            break;
    }
    if (i == number.size() && digits > 0) {
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok)
            return value;
    }
    throw Failure(QStringLiteral("Сумма '%1' в строке начислений не является числом").arg(text));
}

void LineWriter::ApplyAccrualLine(QStringView line, PersonState state)
{
    const PackFormat::Fields fields(line);
    const int month = readMonth(fields.text(2));
    if (state == PersonState::ExistingPerson && month <= m_monthsToKeep) {
        if (m_counts)
            ++m_counts->monthsKept;
        return;
    }

    // Each column with its value, in the order of the statements; empty values stay out.
    QStringList columns;
    QVariantList values;
    QString minWage = fields.text(MinWageField);
    if (Text::trimmed(minWage).size() == 1)
        minWage.prepend(u'0');
    if (!isBlank(minWage)) {
        columns.append(QStringLiteral("min_wage_code"));
        values.append(minWage);
    }
    for (int k = 0; k < int(AmountColumns.size()); ++k) {
        const QString amount = withDecimalPoint(fields.text(FirstAmountField + k));
        if (isBlank(amount))
            continue;
        columns.append(QLatin1String(AmountColumns[k]));
        values.append(readAmount(amount));
    }
    const qlonglong id = personId();
    columns << QStringLiteral("ins_pay_percent_worker") << QStringLiteral("ins_pay_percent_pension")
            << QStringLiteral("ins_pay_percent_social") << QStringLiteral("third_pu_id")
            << QStringLiteral("third_pu_original_id");
    values << qlonglong(1) << qlonglong(28) << qlonglong(6) << id << id;

    // The column names come from the lists above, never from the pack: only values are bound.
    m_db.lookupPayment(id, month);
    if (m_db.PaymentLookup.rowCount() > 0) {
        QString sql = QStringLiteral("update third_pu_payments set ");
        for (qsizetype c = 0; c < columns.size(); ++c)
            sql += (c ? QStringLiteral(", ") : QString()) + columns[c] + QStringLiteral(" = ?");
        sql += QStringLiteral(" where third_pu_id = ? and month = ?");
        values << id << qlonglong(month);
        m_db.FDConnection1.execute(sql, values);
    } else {
        columns.prepend(QStringLiteral("month"));
        values.prepend(qlonglong(month));
        QString marks = QStringLiteral("?");
        for (qsizetype c = 1; c < columns.size(); ++c)
            marks += QStringLiteral(", ?");
        m_db.FDConnection1.execute(QStringLiteral("insert into third_pu_payments (")
                                       + columns.join(QStringLiteral(", "))
                                       + QStringLiteral(") values (") + marks + u')',
                                   values);
    }
    if (m_counts)
        ++m_counts->monthLines;
}

void LineWriter::ApplyExperienceLine(QStringView line)
{
    m_log.addLine(QStringLiteral("Загружаем сведения о стаже"));
    const PackFormat::Fields fields(line);
    const QString start = fields.text(2);
    const QString end = fields.text(3);
    const QString activity = fields.text(5);
    if (Text::trimmed(start).size() != 10 || Text::trimmed(end).size() != 10)
        return;
    const qlonglong id = personId();
    m_db.FDConnection1.execute(
        QStringLiteral("insert into third_pu_experience (start_date, end_date, activity_code,"
                       " third_pu_id, third_pu_original_id) values (?, ?, ?, ?, ?)"),
        {start, end, activity, id, id});
    if (m_counts)
        ++m_counts->experienceLines;
}
