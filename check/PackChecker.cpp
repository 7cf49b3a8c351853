#include "check/PackChecker.h"

#include "core/Clock.h"
#include "core/Text.h"
#include "core/Wording.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "pack/MonthAmounts.h"
#include "pack/PackFile.h"
#include "pack/PackFormat.h"
#include "pack/PersonFields.h"
#include "pack/PersonalNumber.h"
#include "merge/PersonSearch.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Severity = PackFinding::Severity;

constexpr int ProgressEvery = 256;
namespace Month = PackFormat::Month;
namespace Experience = PackFormat::Experience;
// How the merge tells a line whose values it cannot take: it stops there, and undoes the walk.
const QString MergeStops = QStringLiteral(": объединение остановится на этой строке, и все его "
                                          "изменения будут отменены");

// What a kept month's line is to the merge when the record's person may be in the draft pack.
const QString KeptIfInDraft = QStringLiteral(" (если сотрудник уже есть в черновой пачке, месяц "
                                             "сохраняется и строка пропускается)");

// The organisation's payer numbers that are there, for a message.
QString numbersOf(const QString& fund, const QString& tax)
{
    QStringList numbers;
    for (const QString& number : {fund, tax}) {
        if (!number.isEmpty())
            numbers << number;
    }
    return numbers.join(QStringLiteral(", "));
}

bool isBlank(QStringView text)
{
    return Text::trimmed(text).isEmpty();
}

// Whether the amounts of a month line are all of the usual form: empty, or up to
// 15 digits with at most one comma and up to wholeDigits of them before it. One look over them,
// as most lines are; for any other line each amount is read by the full rule.
bool usualAmounts(const PackFormat::Fields& fields, int wholeDigits)
{
    const QStringView first = fields.view(Month::FirstAmountField);
    const QStringView last = fields.view(Month::LastAmountField);
    if (last.isNull())
        return false; // fewer fields than amounts
    const char16_t* end = last.utf16() + last.size();
    int digits = 0;
    int whole = 0;
    bool comma = false;
    for (const char16_t* c = first.utf16(); c <= end; ++c) {
        if (c == end || *c == u'=') {
            if (digits > 15 || whole > wholeDigits || (digits == 0 && comma))
                return false;
            digits = 0;
            whole = 0;
            comma = false;
        } else if (*c >= u'0' && *c <= u'9') {
            ++digits;
            whole += comma ? 0 : 1;
        } else if (*c != u',' || comma) {
            return false;
        } else {
            comma = true;
        }
    }
    return true;
}

// The digits of an amount before its decimal comma or point, leading zeros left out.
int wholeDigitsOf(QStringView amount)
{
    const QStringView number = Text::trimmed(amount);
    qsizetype i = number.startsWith(u'-') ? 1 : 0;
    while (i < number.size() && number[i] == u'0')
        ++i;
    int digits = 0;
    for (; i < number.size() && number[i] >= u'0' && number[i] <= u'9'; ++i)
        ++digits;
    return digits;
}

// What a column of the outside program holds by its declared type: texts of varchar(N) (or
// char, nvarchar) up to N characters, amounts of decimal(P,S) (or numeric) up to P-S digits
// before the comma; 0 where the type sets no bound.
struct ColumnSize {
    QString column;
    QString type;
    int characters = 0;
    int wholeDigits = 0;
};

ColumnSize sizeOf(const QString& table, const QString& column,
                  const QHash<QString, QString>& declaredTypes)
{
    static const QRegularExpression text(
        QStringLiteral(R"(^\s*(?:n?var)?char(?:acter)?(?:\s+varying)?\s*\(\s*(\d+)\s*\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression decimal(
        QStringLiteral(R"(^\s*(?:decimal|numeric)\s*\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    ColumnSize size;
    size.column = column;
    size.type = declaredTypes.value((table + u'.' + column).toLower());
    if (const QRegularExpressionMatch found = text.match(size.type); found.hasMatch())
        size.characters = found.captured(1).toInt();
    if (const QRegularExpressionMatch found = decimal.match(size.type); found.hasMatch())
        size.wholeDigits = std::max(found.captured(1).toInt() - found.captured(2).toInt(), 0);
    return size;
}

// The start of a text for a message: a text of thousands of characters is not repeated whole.
QString startOf(QStringView text)
{
    constexpr qsizetype Shown = 40;
    return text.size() <= Shown ? text.toString() : text.first(Shown).toString() + u'…';
}

// A date as the pack file writes it, DD.MM.YYYY; invalid for any other text or no such day. By
// hand: the library's parser of formats costs more than the rest of the check.
QDate dateOf(QStringView text)
{
    const auto digits = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (text.size() != 10 || text[2] != u'.' || text[5] != u'.')
        return {};
    const int day = digits(0, 2), month = digits(3, 2), year = digits(6, 4);
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day); // invalid when there is no such day
}

QString quoted(QStringView text)
{
    return u'«' + text.toString() + u'»';
}

// Whether the person of a record is in the draft pack when its month lines come: the merge keeps
// the leading months of a person it found, and writes all of a person it created. Unknown
// without a database, or when it rests on the user's answer to the question of a name.
enum class PersonState { Unknown, Existing, New };

// The draft pack's persons as the merge searches them (DbList::locate), without moving the list:
// the keys by number and category code and by name, each to the first person in the list's
// order, and the persons that the merge would create on the way, added after them as the merge
// adds them to its list. The merge's own search (PersonSearch::find) reads them.
class DraftPersons : public PersonSearch::Lookup
{
public:
    struct Entry {
        PersonFields fields;
        bool named = false; // a record names the person: found by number or name, or created
    };

    explicit DraftPersons(const DbList& list)
        : m_list(list)
        , m_numberColumns(list.columnIndexes(PersonSearch::numberColumns()))
        , m_nameColumns(list.columnIndexes(PersonSearch::nameColumns(false)))
        , m_fullNameColumns(list.columnIndexes(PersonSearch::nameColumns(true)))
    {
        using namespace Schema;
        const QStringList values{Person::InsuranceNumber, Person::LastName, Person::FirstName,
                                 Person::MiddleName, Person::CategoryCode};
        QList<int> columns;
        for (const QString& column : values)
            columns << list.columnIndex(column);
        for (int row = 0; row < list.rowCount(); ++row) {
            std::array<QString, 5> texts;
            for (int c = 0; c < 5; ++c)
                texts[size_t(c)] = DbList::displayText(list.valueAt(row, columns[c]));
            m_persons.push_back({{texts[0], texts[1], texts[2], texts[3], texts[4]}, false});
            add(m_byNumber, list.rowKey(row, m_numberColumns), row);
            add(m_byName, list.rowKey(row, m_nameColumns), row);
            add(m_byFullName, list.rowKey(row, m_fullNameColumns), row);
        }
        m_draftCount = int(m_persons.size());
    }

    int findByNumber(const PersonFields& fields) override
    {
        const PersonSearch::Keys search = PersonSearch::byNumber(fields);
        return m_byNumber.value(m_list.searchKey(m_numberColumns, search.values), -1);
    }
    int findByName(const PersonFields& fields) override
    {
        const PersonSearch::Keys search = PersonSearch::byName(fields);
        if (search.columns.size() == m_fullNameColumns.size())
            return m_byFullName.value(m_list.searchKey(m_fullNameColumns, search.values), -1);
        return m_byName.value(m_list.searchKey(m_nameColumns, search.values), -1);
    }
    PersonFields personAt(int place) const override { return m_persons[size_t(place)].fields; }
    // A person that the merge creates, last in its list: found by the later records as the
    // merge's list finds it, its row holding the record's texts.
    void create(const PersonFields& fields)
    {
        const int row = int(m_persons.size());
        m_persons.push_back({fields, true});
        const QVariantList number{fields.insuranceNumber, fields.categoryCode};
        const QVariantList name{fields.lastName, fields.firstName, fields.categoryCode};
        const QVariantList fullName{fields.lastName, fields.firstName, fields.middleName,
                                    fields.categoryCode};
        add(m_byNumber, m_list.searchKey(m_numberColumns, number), row);
        add(m_byName, m_list.searchKey(m_nameColumns, name), row);
        add(m_byFullName, m_list.searchKey(m_fullNameColumns, fullName), row);
    }

    Entry& operator[](int row) { return m_persons[size_t(row)]; }
    int draftCount() const { return m_draftCount; }
    // A number as a record names a person: trimmed, in Latin letters, without regard to case.
    static QString numberKey(const QString& number)
    {
        return PersonalNumber::latinized(Text::trimmed(number).toString()).toCaseFolded();
    }

private:
    static void add(QHash<QString, int>& index, const QString& key, int row)
    {
        if (!key.isEmpty() && !index.contains(key))
            index.insert(key, row);
    }

    const DbList& m_list;
    // The columns of the merge's searches (PersonSearch::byNumber, byName), by their indexes.
    const QList<int> m_numberColumns;
    const QList<int> m_nameColumns;
    const QList<int> m_fullNameColumns;
    std::vector<Entry> m_persons;
    int m_draftCount = 0;
    QHash<QString, int> m_byNumber;
    QHash<QString, int> m_byName;     // last name, first name, category code
    QHash<QString, int> m_byFullName; // the middle name too
};

// One walk over the file, as the merge walks it.
class Walk
{
public:
    Walk(PackCheck& result, const PackChecker::Settings& settings)
        : m_result(result)
        , m_settings(settings)
    {
        if (settings.database && settings.database->persons.isOpen())
            m_draft.emplace(settings.database->persons);
        using namespace Schema;
        const QHash<QString, QString>& types = settings.declaredTypes;
        const QString persons = Person::Table;
        int c = 0;
        for (const QString column : {Person::InsuranceNumber, Person::LastName, Person::FirstName,
                                     Person::MiddleName, Person::CategoryCode})
            m_personSizes[size_t(c++)] = sizeOf(persons, column, types);
        m_wholeDigits = std::numeric_limits<int>::max();
        for (int a = 0; a < AmountCount; ++a) {
            ColumnSize& size = m_amountSizes[size_t(a)];
            size = sizeOf(Payment::Table, Payment::Amounts[size_t(a)], types);
            if (size.wholeDigits > 0)
                m_wholeDigits = std::min(m_wholeDigits, size.wholeDigits);
        }
        m_minWageSize = sizeOf(Payment::Table, Payment::MinWageCode, types);
        c = 0;
        for (const QString column : {Period::StartDate, Period::EndDate, Period::ActivityCode})
            m_periodSizes[size_t(c++)] = sizeOf(Period::Table, column, types);
    }

    // What the merge checks in the database before it reads the file, in its order: persons in
    // the draft pack, then the organisation's payer numbers.
    void database()
    {
        const Database* db = m_settings.database;
        if (!db)
            return;
        if (db->persons.rowCount() == 0)
            add(Severity::Error, 0,
                !db->connection.isConnected()
                    ? QStringLiteral("база данных не открыта: объединение невозможно, пока она не "
                                     "выбрана снова")
                    : db->organizations.rowCount() == 0
                    ? QStringLiteral("в базе данных нет ни одной организации: объединение "
                                     "невозможно")
                    : db->packages.rowCount() == 0
                    ? QStringLiteral("у организации нет черновой пачки ПУ-3: объединение "
                                     "невозможно")
                    : QStringLiteral("в черновой пачке нет сотрудников: объединение невозможно"));
        if (db->organizations.rowCount() == 0)
            return;
        using namespace Schema;
        m_fundNumber = db->organizations.text(QLatin1String(Organization::FundPayerNumber));
        m_taxNumber = db->organizations.text(QLatin1String(Organization::TaxPayerNumber));
        if (m_fundNumber.isEmpty() && m_taxNumber.isEmpty())
            add(Severity::Error, 0,
                QStringLiteral("в программе ВводДПУ у организации не заполнен учетный номер "
                               "плательщика: объединение остановится, ничего не записав"));
    }

    void header(QStringView line)
    {
        if (!line.startsWith(PackFormat::Header::Start))
            add(Severity::Error, 1,
                QStringLiteral("первая строка файла не начинается с «%1»: файл имеет неправильный "
                               "формат, и объединение остановится, ничего не записав")
                    .arg(PackFormat::Header::Start));
    }

    void payer(QStringView line)
    {
        const QString payer = PackFormat::payerNumber(line);
        m_payer = payer;
        if (Text::trimmed(payer).isEmpty()) {
            add(Severity::Error, 2,
                QStringLiteral("во второй строке нет учетного номера плательщика (он стоит с "
                               "седьмого знака до знака «=»): объединение остановится, ничего не "
                               "записав"));
            return;
        }
        // Against the organisation's numbers, when it has any: without, the merge has stopped.
        if (m_fundNumber.isEmpty() && m_taxNumber.isEmpty())
            return;
        if (payer != m_fundNumber && payer != m_taxNumber)
            add(Severity::Error, 2,
                QStringLiteral("учетный номер плательщика %1 не совпадает с номерами организации в "
                               "программе ВводДПУ (%2): объединение остановится, ничего не "
                               "записав")
                    .arg(quoted(payer), numbersOf(m_fundNumber, m_taxNumber)));
    }

    void record(QStringView line, int lineNumber)
    {
        finishRecord();
        ++m_result.records;
        const PackFormat::Fields fields(line);
        const PersonFields person = PersonFields::fromRecord(fields);
        m_record = Record{};
        m_record.line = lineNumber;
        m_record.person = person;
        if (!PackFormat::isOutgoing(fields)) {
            add(Severity::Note, lineNumber,
                QStringLiteral("запись не отмечена как исходящая (И): объединение пропустит ее "
                               "вместе с ее строками"));
            m_record.outgoing = false;
            return;
        }
        m_record.outgoing = true;
        ++m_result.outgoing;
        const PersonalNumber::Verdict verdict = PersonalNumber::check(person.insuranceNumber);
        checkNumber(verdict);
        if (isBlank(person.lastName))
            add(Severity::Warning, lineNumber, QStringLiteral("фамилия пуста"));
        if (isBlank(person.categoryCode))
            add(Severity::Warning, lineNumber,
                QStringLiteral("код категории пуст: объединение ищет сотрудника по номеру и "
                               "коду категории"));
        if (!isBlank(person.insuranceNumber)) {
            const QString key = verdict.checked.toCaseFolded();
            const auto first = m_numbers.constFind(key);
            if (first != m_numbers.cend())
                add(Severity::Warning, lineNumber,
                    QStringLiteral("личный номер уже был в записи в строке %1: данные обеих "
                                   "записей попадут одному сотруднику, и у одинаковых месяцев "
                                   "останутся значения последней")
                        .arg(*first));
            else
                m_numbers.insert(key, lineNumber);
        }
        if (m_draft)
            match(person);
        // The values are written only into a person that the merge creates.
        if (m_record.state == PersonState::Existing)
            return;
        static const std::array<QString, 5> whats{
            QStringLiteral("личный номер"), QStringLiteral("фамилия"), QStringLiteral("имя"),
            QStringLiteral("отчество"), QStringLiteral("код категории")};
        const std::array<const QString*, 5> values{&person.insuranceNumber, &person.lastName,
                                                   &person.firstName, &person.middleName,
                                                   &person.categoryCode};
        // A number of the wrong length is told already.
        const int first = verdict.kind == PersonalNumber::Verdict::WrongLength ? 1 : 0;
        for (int v = first; v < 5; ++v)
            checkLength(*values[size_t(v)], whats[size_t(v)], m_personSizes[size_t(v)], lineNumber);
    }

    void month(QStringView line, int lineNumber)
    {
        if (!m_record.outgoing)
            return;
        ++m_record.monthLines;
        const PackFormat::Fields fields(line);
        const PackFormat::MonthNumber read = PackFormat::monthOf(fields);
        if (!read.problem.isEmpty()) {
            add(Severity::Error, lineNumber, read.problem + MergeStops);
            return;
        }
        const int month = read.number;
        if (const int before = m_record.monthLine[size_t(month)]; before > 0)
            add(Severity::Warning, lineNumber,
                QStringLiteral("месяц %1 уже был в строке %2 этой записи: объединение запишет "
                               "значения этой строки поверх тех")
                    .arg(month)
                    .arg(before));
        else
            m_record.monthLine[size_t(month)] = lineNumber;

        const bool kept = m_settings.monthsToKeep && month <= *m_settings.monthsToKeep
            && m_record.state != PersonState::New;
        if (kept) {
            if (m_record.keptMonths == 0)
                m_record.firstKeptLine = lineNumber;
            m_record.keptMonths |= 1u << month;
            // The merge reads nothing more of a kept month's line.
            if (m_record.state == PersonState::Existing)
                return;
        }
        checkClosed(fields, lineNumber, kept);
        const QString keptText = kept ? KeptIfInDraft : QString();
        // The code as the merge writes it, made only when it is too long.
        const QStringView wage = fields.view(Month::MinWageField);
        const qsizetype wageLength = wage.size() + (Text::trimmed(wage).size() == 1 ? 1 : 0);
        if (m_minWageSize.characters > 0 && wageLength > m_minWageSize.characters && !isBlank(wage))
            checkLength(PackFormat::minWageCode(fields),
                        QStringLiteral("код в поле %1").arg(Month::MinWageField), m_minWageSize,
                        lineNumber, keptText);
        if (usualAmounts(fields, m_wholeDigits))
            return;
        for (int a = 0; a < AmountCount; ++a) {
            const QStringView field = fields.view(Month::amountField(a));
            if (!PackFormat::isAmountOrBlank(field)) {
                add(Severity::Error, lineNumber,
                    PackFormat::notAnAmount(field) + keptText + MergeStops);
                continue;
            }
            const ColumnSize& size = m_amountSizes[size_t(a)];
            const int whole = wholeDigitsOf(field);
            if (size.wholeDigits > 0 && whole > size.wholeDigits)
                add(Severity::Warning, lineNumber,
                    QStringLiteral("сумма %1 («%2») длиннее, чем вмещает поле %3 базы данных "
                                   "(%4): в ней %5 до запятой, а в поле не больше %6; объединение "
                                   "запишет ее как есть, но программа ВводДПУ такую сумму не "
                                   "вместит")
                            .arg(quoted(startOf(Text::trimmed(field))),
                                 QString::fromUtf8(AmountTitles[size_t(a)]), size.column, size.type,
                                 Text::counted(whole, QStringLiteral("цифра"),
                                               QStringLiteral("цифры"), QStringLiteral("цифр")),
                                 QString::number(size.wholeDigits))
                        + keptText);
        }
    }

    // A text of a record or line that the merge writes, against what its column holds.
    void checkLength(QStringView value, const QString& what, const ColumnSize& size, int lineNumber,
                     const QString& tail = QString())
    {
        if (size.characters <= 0 || value.size() <= size.characters)
            return;
        add(Severity::Warning, lineNumber,
            QStringLiteral("текст %1 (%2) длиннее, чем вмещает поле %3 базы данных (%4): в нем "
                           "%5, а в поле не больше %6; объединение запишет его целиком, но "
                           "программа ВводДПУ такой текст не вместит")
                    .arg(quoted(startOf(value)), what, size.column, size.type,
                         Text::counted(value.size(), QStringLiteral("знак"),
                                       QStringLiteral("знака"), QStringLiteral("знаков")),
                         QString::number(size.characters))
                + tail);
    }

    // The merge reads a field only up to its "=": a value after the line's last "=" in a field
    // that it reads is not read, and a line with no value read writes nothing.
    void checkClosed(const PackFormat::Fields& fields, int lineNumber, bool kept)
    {
        const int field = fields.closedCount() + 1;
        const bool amount = field >= Month::FirstAmountField && field <= Month::LastAmountField;
        if ((!amount && field != Month::MinWageField) || isBlank(fields.rest()))
            return;
        bool valuesRead = false;
        for (int f = Month::FirstAmountField; f < field && f <= Month::LastAmountField; ++f)
            valuesRead = valuesRead || !isBlank(fields.view(f));
        add(Severity::Warning, lineNumber,
            QStringLiteral("после %1 в конце строки нет знака «=»: объединение не читает значение "
                           "без него (%2 в поле %3) и %4")
                    .arg(quoted(startOf(fields.rest())),
                         amount ? QStringLiteral("сумму") : QStringLiteral("код"),
                         QString::number(field),
                         valuesRead ? QStringLiteral("запишет остальные значения строки без него")
                                    : QStringLiteral("ничего из этой строки не запишет"))
                + (kept ? KeptIfInDraft : QString()));
    }

    void experience(QStringView line, int lineNumber)
    {
        if (!m_record.outgoing)
            return;
        const PackFormat::Period period = PackFormat::periodOf(PackFormat::Fields(line));
        const QStringView start = Text::trimmed(period.start);
        const QStringView end = Text::trimmed(period.end);
        if (!PackFormat::hasDates(period)) {
            add(Severity::Warning, lineNumber,
                QStringLiteral("даты периода стажа %1 и %2 должны быть из 10 знаков (ДД.ММ.ГГГГ): "
                               "объединение пропустит эту строку")
                    .arg(quoted(start), quoted(end)));
            return;
        }
        // Written as the file holds them, blanks around included.
        static const std::array<QString, 3> whats{
            QStringLiteral("дата начала периода стажа"), QStringLiteral("дата конца периода стажа"),
            QStringLiteral("код в поле %1").arg(Experience::ActivityCodeField)};
        const std::array<QStringView, 3> written{period.start, period.end, period.activityCode};
        for (size_t v = 0; v < written.size(); ++v)
            checkLength(written[v], whats[v], m_periodSizes[v], lineNumber);
        const QDate startDate = dateOf(start);
        const QDate endDate = dateOf(end);
        QStringList wrong;
        if (!startDate.isValid())
            wrong << quoted(start);
        if (!endDate.isValid())
            wrong << quoted(end);
        if (!wrong.isEmpty())
            add(Severity::Warning, lineNumber,
                (wrong.size() == 1 ? QStringLiteral("дата %1 периода стажа не является датой вида "
                                                    "ДД.ММ.ГГГГ")
                                   : QStringLiteral("даты %1 периода стажа не являются датами "
                                                    "вида ДД.ММ.ГГГГ"))
                        .arg(wrong.join(QStringLiteral(" и ")))
                    + QStringLiteral(": объединение запишет период как есть"));
        else if (startDate > endDate)
            add(Severity::Warning, lineNumber,
                QStringLiteral("период стажа начинается (%1) позже, чем кончается (%2)")
                    .arg(start, end));
    }

    // A line that the merge passes over: a header or payer line past the first two, as when two
    // pack files were joined, is passed over too, and the records after it are the first
    // payer's to the merge.
    void other(QStringView line, int lineNumber)
    {
        if (line.startsWith(PackFormat::Header::Key)) {
            addOfNoRecord(Severity::Warning, lineNumber,
                          QStringLiteral("еще одна строка заголовка %1 (первая - строка 1): "
                                         "похоже, в файл соединены две пачки; объединение "
                                         "пропустит эту строку, и записи после нее объединит "
                                         "как записи плательщика из строки 2 (%2)")
                              .arg(quoted(startOf(line)), quoted(m_payer)));
            return;
        }
        if (!line.startsWith(PackFormat::Payer::Key))
            return;
        const QString payer = PackFormat::payerNumber(line);
        if (Text::trimmed(payer) == Text::trimmed(m_payer))
            addOfNoRecord(Severity::Note, lineNumber,
                          QStringLiteral("строка плательщика с тем же учетным номером %1, что в "
                                         "строке 2: объединение пропустит ее")
                              .arg(quoted(payer)));
        else
            addOfNoRecord(Severity::Warning, lineNumber,
                          QStringLiteral("строка плательщика с другим учетным номером %1 (в "
                                         "строке 2 - %2): похоже, в файл соединены пачки двух "
                                         "плательщиков; объединение пропустит эту строку, и "
                                         "записи после нее объединит как записи плательщика %2")
                              .arg(quoted(payer), quoted(m_payer)));
    }

    void finish()
    {
        finishRecord();
        // In the order of the file's lines: a record's warnings of its months come at its end.
        // What is of no line comes first when it stops the merge (in the order the merge checks
        // it, before it reads the file), last when it only tells.
        std::stable_sort(
            m_result.findings.begin(), m_result.findings.end(),
            [](const PackFinding& a, const PackFinding& b) { return orderOf(a) < orderOf(b); });
        if (!m_draft)
            return;
        m_result.ways = m_ways;
        // The draft's persons that no outgoing record names by number, nor finds by name.
        for (int row = 0; row < m_draft->draftCount(); ++row) {
            DraftPersons::Entry& person = (*m_draft)[row];
            if (person.named
                || m_numbers.contains(DraftPersons::numberKey(person.fields.insuranceNumber)))
                continue;
            PackFinding finding;
            finding.severity = Severity::Note;
            finding.insuranceNumber = Text::trimmed(person.fields.insuranceNumber).toString();
            finding.name = nameOf(person.fields);
            finding.text = QStringLiteral(
                "сотрудника черновой пачки нет ни в одной исходящей записи "
                "файла пачки: объединение его не изменит");
            m_result.findings.append(finding);
        }
    }

private:
    struct Record {
        int line = 0;
        PersonFields person;   // its number and name, for its findings
        bool outgoing = false; // a record that the merge takes; false before the first
        PersonState state = PersonState::Unknown;
        int monthLines = 0;
        std::array<int, 13> monthLine{}; // the first line of each month in this record
        unsigned keptMonths = 0;         // bit m: a line of month m that the merge may keep
        int firstKeptLine = 0;
    };

    static int orderOf(const PackFinding& finding)
    {
        if (finding.line > 0)
            return finding.line;
        return finding.severity == Severity::Error ? 0 : std::numeric_limits<int>::max();
    }

    static QString nameOf(const PersonFields& person)
    {
        return Wording::personName(person.lastName, person.firstName, person.middleName);
    }

    void add(Severity severity, int line, const QString& text)
    {
        PackFinding finding;
        finding.severity = severity;
        finding.line = line;
        if (line > 2) {
            // Made only for a finding: most records have none.
            finding.insuranceNumber = Text::trimmed(m_record.person.insuranceNumber).toString();
            finding.name = nameOf(m_record.person);
        }
        finding.text = text;
        m_result.findings.append(std::move(finding));
    }

    // A finding of a line that belongs to no record, wherever it stands.
    void addOfNoRecord(Severity severity, int line, const QString& text)
    {
        PackFinding finding;
        finding.severity = severity;
        finding.line = line;
        finding.text = text;
        m_result.findings.append(std::move(finding));
    }

    void checkNumber(const PersonalNumber::Verdict& verdict)
    {
        const int line = m_record.line;
        const QString number = quoted(Text::trimmed(m_record.person.insuranceNumber));
        const QString latin = verdict.latinized
            ? QStringLiteral(" (проверен с латинскими буквами вместо похожих кириллических: %1)")
                  .arg(quoted(verdict.checked))
            : QString();
        switch (verdict.kind) {
        case PersonalNumber::Verdict::Empty:
            add(Severity::Warning, line,
                QStringLiteral("личный номер пуст: объединение будет искать сотрудника по ФИО"));
            return;
        case PersonalNumber::Verdict::WrongLength:
            add(Severity::Warning, line,
                QStringLiteral("личный номер %1 из %2 знаков, а идентификационный номер состоит "
                               "из 14")
                    .arg(number)
                    .arg(verdict.checked.size()));
            return;
        case PersonalNumber::Verdict::WrongCharacters:
            add(Severity::Warning, line,
                QStringLiteral("в личном номере %1 есть знаки, которых не бывает в "
                               "идентификационном номере (в нем цифры и латинские буквы, последний "
                               "знак - цифра)")
                        .arg(number)
                    + latin);
            return;
        case PersonalNumber::Verdict::WrongShape:
            add(Severity::Warning, line,
                QStringLiteral("личный номер %1 не того вида, что идентификационный номер (7 "
                               "цифр, латинская буква, 3 цифры, 2 латинские буквы, цифра): %2")
                        .arg(number, misplacedText(verdict))
                    + latin);
            return;
        case PersonalNumber::Verdict::WrongCheckDigit:
            add(Severity::Warning, line,
                QStringLiteral("контрольная цифра личного номера %1 не сходится: по первым 13 "
                               "знакам она должна быть %2, возможна опечатка в номере")
                        .arg(number)
                        .arg(verdict.expectedDigit)
                    + latin);
            return;
        case PersonalNumber::Verdict::WellFormed:
            if (verdict.latinized)
                add(Severity::Warning, line,
                    QStringLiteral("в личном номере %1 есть кириллические буквы, похожие на "
                                   "латинские: не найдя номер как есть, объединение заменит их "
                                   "латинскими (%2)")
                        .arg(number, quoted(verdict.checked)));
            return;
        }
    }

    // "знак 1 должен быть цифрой", "знаки 1 и 9 должны быть цифрами, знак 12 - латинской
    // буквой": the places of a number of the wrong shape.
    static QString misplacedText(const PersonalNumber::Verdict& verdict)
    {
        const auto places = [](const QList<int>& list) {
            QStringList numbers;
            for (const int place : list)
                numbers << QString::number(place);
            const QString last = numbers.takeLast();
            return numbers.isEmpty()
                ? last
                : numbers.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
        };
        QStringList parts;
        const auto add = [&](const QList<int>& list, const QString& one, const QString& several) {
            if (list.isEmpty())
                return;
            const bool single = list.size() == 1;
            const QString what = single ? one : several;
            parts << (parts.isEmpty() ? (single ? QStringLiteral("знак %1 должен быть %2")
                                                : QStringLiteral("знаки %1 должны быть %2"))
                                            .arg(places(list), what)
                                      : (single ? QStringLiteral("знак %1 - %2")
                                                : QStringLiteral("знаки %1 - %2"))
                                            .arg(places(list), what));
        };
        add(verdict.digitsExpected, QStringLiteral("цифрой"), QStringLiteral("цифрами"));
        add(verdict.lettersExpected, QStringLiteral("латинской буквой"),
            QStringLiteral("латинскими буквами"));
        return parts.join(QStringLiteral(", "));
    }

    // How the merge's search would come out for the record: the same decision (PersonSearch::find)
    // on the draft's persons as the check holds them.
    void match(const PersonFields& record)
    {
        DraftPersons& draft = *m_draft;
        const int line = m_record.line;
        const PersonSearch::Result search = PersonSearch::find(record, draft);
        // The record as the merge would take it on: its number Latin after the second search.
        const PersonFields& person = search.record;
        if (search.place >= 0)
            draft[search.place].named = true;
        const PersonFields& held = search.found;
        switch (search.outcome) {
        case PersonSearch::Outcome::ByNumber:
        case PersonSearch::Outcome::AfterLatin:
            m_record.state = PersonState::Existing;
            if (search.outcome == PersonSearch::Outcome::AfterLatin) {
                ++m_ways.afterLatin;
                add(Severity::Note, line,
                    QStringLiteral("объединение найдет сотрудника по номеру, записанному "
                                   "латинскими буквами: %1")
                        .arg(quoted(person.insuranceNumber)));
            } else {
                ++m_ways.byNumber;
            }
            if (held.lastName != person.lastName || held.firstName != person.firstName
                || held.middleName != person.middleName)
                add(Severity::Warning, line,
                    QStringLiteral("в черновой пачке у этого номера ФИО %1: объединение "
                                   "сочтет это одним сотрудником, ФИО в базе не изменятся")
                        .arg(quoted(nameOf(held))));
            return;
        case PersonSearch::Outcome::NamesDisagree:
            add(Severity::Warning, line,
                QStringLiteral("в черновой пачке этот номер у сотрудника %1, ФИО не совпадают: "
                               "объединение создаст еще одного сотрудника с этим номером")
                    .arg(quoted(nameOf(held))));
            create(person);
            return;
        case PersonSearch::Outcome::ByName:
            ++m_ways.byName;
            // The answer decides: yes takes this person, no creates one.
            m_record.state = PersonState::Unknown;
            add(Severity::Note, line,
                (isBlank(record.insuranceNumber)
                     ? QStringLiteral("объединение найдет сотрудника по ФИО и спросит: ")
                     : QStringLiteral("номер не найден в черновой пачке; объединение найдет "
                                      "сотрудника по ФИО и спросит: "))
                    + quoted(Text::withLineFeeds(PersonSearch::confirmationQuestion(person, held))
                                 .replace(u'\n', QStringLiteral(" / ")))
                    + QStringLiteral(" (ответ «нет» создаст нового сотрудника)"));
            return;
        case PersonSearch::Outcome::NotFound:
            add(Severity::Note, line,
                QStringLiteral("сотрудника нет в черновой пачке: объединение создаст нового"));
            create(person);
            return;
        }
    }

    void create(const PersonFields& person)
    {
        ++m_ways.created;
        m_record.state = PersonState::New;
        m_draft->create(person);
    }

    QString keptText(unsigned keptMonths, PersonState state) const
    {
        QList<int> months;
        for (int m = 1; m <= 12; ++m) {
            if (keptMonths & (1u << m))
                months << m;
        }
        const QString kept = QStringLiteral("1-%1").arg(*m_settings.monthsToKeep);
        return (state == PersonState::Existing
                    ? QStringLiteral("сотрудник есть в черновой пачке, а сохраняются месяцы %1: "
                                     "объединение не запишет строки %2 %3")
                    : QStringLiteral("сохраняются месяцы %1: если сотрудник уже есть в черновой "
                                     "пачке, объединение не запишет строки %2 %3"))
            .arg(kept, months.size() == 1 ? QStringLiteral("месяца") : QStringLiteral("месяцев"),
                 Wording::monthsText(months));
    }

    void finishRecord()
    {
        if (!m_record.outgoing)
            return;
        // One warning a record for the months it keeps, at the first line of them; the same
        // months give the same words, made once.
        if (m_record.keptMonths != 0) {
            const int key = int(m_record.keptMonths) * 2
                + (m_record.state == PersonState::Existing ? 1 : 0);
            QString& text = m_keptTexts[key];
            if (text.isEmpty())
                text = keptText(m_record.keptMonths, m_record.state);
            add(Severity::Warning, m_record.firstKeptLine, text);
        }
        if (m_record.monthLines > 0)
            return;
        add(Severity::Warning, m_record.line,
            m_record.state == PersonState::New
                ? QStringLiteral("в записи нет строк о начислениях (НЧСЛ): новый сотрудник будет "
                                 "добавлен с пустыми месяцами")
                : QStringLiteral("в записи нет строк о начислениях (НЧСЛ): начисления сотрудника "
                                 "не изменятся"));
    }

    PackCheck& m_result;
    const PackChecker::Settings& m_settings;
    // The organisation's payer numbers with the pension fund and the tax office; empty without
    // a database.
    QString m_fundNumber;
    QString m_taxNumber;
    QString m_payer; // the payer number of line 2
    // What the columns that the merge writes hold: a person's five texts, a month line's amounts
    // (the least bound of them for the look over the usual line) and min wage code, a period's
    // dates and code.
    std::array<ColumnSize, 5> m_personSizes;
    std::array<ColumnSize, AmountCount> m_amountSizes;
    int m_wholeDigits = 0;
    ColumnSize m_minWageSize;
    std::array<ColumnSize, 3> m_periodSizes;
    std::optional<DraftPersons> m_draft;
    PackCheck::Ways m_ways;
    Record m_record;
    QHash<QString, int> m_numbers;   // an outgoing record's number -> the first line with it
    QHash<int, QString> m_keptTexts; // the warning of the months kept, by months and state
};

} // namespace

QHash<QString, QString> PackChecker::documentedTypes()
{
    using namespace Schema;
    const QString text14 = QStringLiteral("varchar(14)"), text100 = QStringLiteral("varchar(100)");
    const QString text10 = QStringLiteral("varchar(10)");
    const QString person = Person::Table, payment = Payment::Table, period = Period::Table;
    QHash<QString, QString> types{
        {person + u'.' + Person::InsuranceNumber, text14},
        {person + u'.' + Person::LastName, text100},
        {person + u'.' + Person::FirstName, text100},
        {person + u'.' + Person::MiddleName, text100},
        {person + u'.' + Person::CategoryCode, text10},
        {payment + u'.' + Payment::MinWageCode, QStringLiteral("varchar(2)")},
        {period + u'.' + Period::StartDate, text10},
        {period + u'.' + Period::EndDate, text10},
        {period + u'.' + Period::ActivityCode, text10},
    };
    for (const QLatin1String amount : Payment::Amounts)
        types.insert(payment + u'.' + amount, QStringLiteral("decimal(15,2)"));
    return types;
}

QHash<QString, QString> PackChecker::declaredTypes(Connection& connection)
{
    using namespace Schema;
    QHash<QString, QString> types;
    for (const QString table : {Person::Table, Payment::Table, Period::Table}) {
        // The statement's columns as the table declares them, by names in small letters, as
        // the engine takes them whatever their case; no row is read.
        Statement columns(connection, QStringLiteral("select * from %1 limit 0").arg(table));
        for (int c = 0; c < columns.columnCount(); ++c)
            types.insert((table + u'.' + columns.columnName(c)).toLower(), columns.declaredType(c));
    }
    return types;
}

PackChecker::PackChecker(Settings settings)
    : m_settings(std::move(settings))
{ }

PackCheck PackChecker::check(const QString& path, const QByteArray& codePage,
                             const Progress& progress) const
{
    PackCheck result;
    result.packPath = path;
    result.monthsToKeep = m_settings.monthsToKeep;
    result.madeAt = Clock::now();
    if (const Database* db = m_settings.database) {
        result.databasePath = m_settings.databasePath;
        result.organization = db->organizationTitle();
        result.packageName = db->packageTitle();
    }

    PackFile file;
    file.assign(path, codePage);
    file.open();
    Walk walk(result, m_settings);
    walk.database();
    // The header and the payer line are read as the merge reads them, without a test for the end.
    walk.header(file.readLine());
    walk.payer(file.readLine());
    int lineNumber = 2;
    const qint64 total = file.size();
    int sinceReport = 0;
    if (progress)
        progress(file.position(), total);
    while (!file.atEnd()) {
        if (progress && ++sinceReport == ProgressEvery) {
            sinceReport = 0;
            progress(file.position(), total);
        }
        const QString line = file.readLine();
        ++lineNumber;
        switch (PackFormat::kindOf(line)) {
        case PackFormat::LineKind::Person:
            walk.record(line, lineNumber);
            break;
        case PackFormat::LineKind::Month:
            walk.month(line, lineNumber);
            break;
        case PackFormat::LineKind::Experience:
            walk.experience(line, lineNumber);
            break;
        case PackFormat::LineKind::Other:
            walk.other(line, lineNumber);
            break;
        }
    }
    walk.finish();
    file.close();
    if (progress)
        progress(total, total);
    return result;
}
