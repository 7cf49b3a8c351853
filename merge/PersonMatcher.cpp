#include "merge/PersonMatcher.h"

#include "core/Dialogs.h"
#include "core/Failure.h"
#include "core/Text.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "pack/PersonalNumber.h"
#include "merge/LineWriter.h"
#include "merge/WalkObserver.h"

namespace {
const QString InsuranceNumber = Schema::Person::InsuranceNumber;
const QString LastName = Schema::Person::LastName;
const QString FirstName = Schema::Person::FirstName;
const QString MiddleName = Schema::Person::MiddleName;
const QString CategoryCode = Schema::Person::CategoryCode;
} // namespace

PersonMatcher::PersonMatcher(Database& database, LineWriter& writer, WorkLog& log, Dialogs& dialogs,
                             WalkObserver& observer)
    : m_db(database)
    , m_writer(writer)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_observer(observer)
{ }

void PersonMatcher::handleRecord(PersonFields fields)
{
    m_log.addEmptyLine();
    m_log.addLine(QStringLiteral("Сотрудник: ") + fields.joined());
    if (findPerson(fields)) {
        m_log.addLine(QStringLiteral("Сотрудник найден"));
        return;
    }
    m_log.addLine(QStringLiteral("Исходные данные не найдены, создаем новую запись о сотруднике"));
    createPerson(fields);
    m_observer.personFound(HowFound::Created);
    m_log.addLine(QStringLiteral("Новый сотрудник добавлен"));
}

const QStringList& PersonMatcher::numberColumns()
{
    static const QStringList columns{InsuranceNumber, CategoryCode};
    return columns;
}

const QStringList& PersonMatcher::nameColumns(bool withMiddleName)
{
    static const QStringList withMiddle{LastName, FirstName, MiddleName, CategoryCode};
    static const QStringList without{LastName, FirstName, CategoryCode};
    return withMiddleName ? withMiddle : without;
}

PersonMatcher::Search PersonMatcher::byNumber(const PersonFields& fields)
{
    return {numberColumns(), {fields.insuranceNumber, fields.categoryCode}};
}

PersonMatcher::Search PersonMatcher::byName(const PersonFields& fields)
{
    if (Text::trimmed(fields.middleName).isEmpty())
        return {nameColumns(false), {fields.lastName, fields.firstName, fields.categoryCode}};
    return {nameColumns(true),
            {fields.lastName, fields.firstName, fields.middleName, fields.categoryCode}};
}

bool PersonMatcher::searchByNumber(const PersonFields& fields)
{
    m_db.persons.first();
    const Search search = byNumber(fields);
    return m_db.persons.locate(search.columns, search.values);
}

bool PersonMatcher::findPerson(PersonFields& fields)
{
    if (Text::trimmed(fields.insuranceNumber).isEmpty()) {
        m_log.addLine(QStringLiteral("Личный номер пуст, ищем по ФИО"));
        return searchByName(fields);
    }
    m_log.addLine(QStringLiteral("Поиск сотрудника в исходных данных"));
    bool found = searchByNumber(fields);
    const bool retriedInLatin = !found;
    if (!found) {
        m_log.addLine(QStringLiteral("Личный номер ") + fields.insuranceNumber
                      + QStringLiteral(" с кодом ") + fields.categoryCode
                      + QStringLiteral(" не найден, меняем буквы на латинские"));
        // From here on the record's number is the Latin one: in the log, the question and
        // a new person's row.
        const QString latin = latinizeNumber(fields.insuranceNumber);
        // A number without look-alikes is the one just searched for: not again.
        const bool rewritten = latin != fields.insuranceNumber;
        fields.insuranceNumber = latin;
        found = rewritten && searchByNumber(fields);
    }
    if (found) {
        m_log.addLine(QStringLiteral("Личный номер ") + fields.insuranceNumber
                      + QStringLiteral(" с кодом ") + fields.categoryCode
                      + QStringLiteral(" найден, проверяем ФИО"));
        if (namesAgree(fields)) {
            m_observer.personFound(retriedInLatin ? HowFound::AfterLatin : HowFound::ByNumber);
            return true;
        }
        m_log.addLine(QStringLiteral("ФИО сотрудника не совпали"));
        return false;
    }
    m_log.addLine(QStringLiteral("Личный номер ") + fields.insuranceNumber
                  + QStringLiteral(" с кодом ") + fields.categoryCode
                  + QStringLiteral(" не найден, ищем по ФИО"));
    return searchByName(fields);
}

bool PersonMatcher::namesAgree(const PersonFields& fields) const
{
    const DbList& row = m_db.persons;
    return namesAgree(fields, row.text(LastName), row.text(FirstName), row.text(MiddleName));
}

bool PersonMatcher::namesAgree(const PersonFields& fields, const QString& lastName,
                               const QString& firstName, const QString& middleName)
{
    return lastName == fields.lastName && firstName.left(1) == fields.firstName.left(1)
        && (middleName.left(1) == fields.middleName.left(1) || Text::trimmed(middleName).isEmpty());
}

bool PersonMatcher::searchByName(const PersonFields& fields)
{
    m_db.persons.first();
    const Search search = byName(fields);
    if (!m_db.persons.locate(search.columns, search.values))
        return false;
    const DbList& row = m_db.persons;
    const QString question = confirmationQuestion(fields,
                                                  {row.text(InsuranceNumber), row.text(LastName),
                                                   row.text(FirstName), row.text(MiddleName),
                                                   row.text(CategoryCode)});
    const bool confirmed = m_dialogs.askConfirmation(question) == Answer::Yes;
    if (confirmed)
        m_observer.personFound(HowFound::ByName);
    return confirmed;
}

QString PersonMatcher::confirmationQuestion(const PersonFields& fields, const PersonFields& found)
{
    return QStringLiteral("Ищем сотрудника ") + fields.joined() + u'\r'
        + QStringLiteral("Найден сотрудник ") + found.joined() + u'\r'
        + QStringLiteral("Это правильная запись?");
}

qlonglong PersonMatcher::createPerson(const PersonFields& fields)
{
    using namespace Schema;
    static const QString insert = QStringLiteral("insert into %1 (%2) values (?, ?, ?, ?, ?, ?)")
                                      .arg(Person::Table,
                                           listed({Person::PackageId, Person::InsuranceNumber,
                                                   Person::LastName, Person::FirstName,
                                                   Person::MiddleName, Person::CategoryCode}));
    static const QString idOfRow
        = QStringLiteral("select %1 from %2 where rowid = ?").arg(Person::Id, Person::Table);
    static const QString setOriginal = QStringLiteral("update %1 set %2 = ? where %3 = ?")
                                           .arg(Person::Table, Person::OriginalId, Person::Id);
    static const QString newRow = QStringLiteral("select * from %1 where %2 = ? and %3 = ?")
                                      .arg(Person::Table, Person::PackageId, Person::Id);
    Connection& connection = m_db.connection;
    const qlonglong packageId = m_db.packages.value(Package::Id).toLongLong();
    connection.execute(insert,
                       {packageId, fields.insuranceNumber, fields.lastName, fields.firstName,
                        fields.middleName, fields.categoryCode});
    // The engine names the row it has just added; the largest id of the table need not be it.
    const QVariant newId = connection.scalar(idOfRow, {connection.lastInsertRowId()});
    if (newId.isNull())
        throw Failure(QStringLiteral("Не удалось прочитать id нового сотрудника"));
    const qlonglong id = newId.toLongLong();
    connection.execute(setOriginal, {id, id});
    // The person's month rows are the writer's, which, under a trigger, adds them now: before
    // the list reads the person's row and before the log says it was added.
    m_writer.startNewPerson(id);
    // The list now holds what reopening it would give: the persons of the pack, the new one
    // last, since the engine returns them in the order of their ids. Only the new row is read,
    // so that a pack of many new persons does not read the whole pack again for each of them.
    m_db.persons.appendRows(newRow, {packageId, id});
    // The month and experience lines that follow go to the current person: it must be this one,
    // the row just appended, its id read back and compared as the integer it is. (A search by id
    // would keep an index of every id up to date for nothing.)
    const QString idColumn = Person::Id;
    DbList& persons = m_db.persons;
    if (!persons.makeCurrent(persons.rowCount() - 1) || persons.value(idColumn).toLongLong() != id)
        throw Failure(
            QStringLiteral("Новый сотрудник с id %1 не найден в списке сотрудников пачки").arg(id));
    return id;
}

QString PersonMatcher::latinizeNumber(const QString& number)
{
    return PersonalNumber::latinized(number);
}
