#include "merge/PersonMatcher.h"

#include "core/Dialogs.h"
#include "core/Failure.h"
#include "core/Text.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "merge/LineWriter.h"
#include "merge/PersonSearch.h"
#include "merge/WalkObserver.h"

#include <optional>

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
    , m_idColumn(database.persons.columnIndex(Schema::Person::Id))
{
    if (m_idColumn < 0)
        throw Failure(QStringLiteral("Поле '%1' не найдено").arg(Schema::Person::Id));
}

namespace {

// The draft's persons as the merge searches them: its list itself, from its first row, which
// leaves the person found current.
class ListLookup : public PersonSearch::Lookup
{
public:
    explicit ListLookup(DbList& persons)
        : m_persons(persons)
    { }

    int findByNumber(const PersonFields& record) override
    {
        return locate(PersonSearch::byNumber(record));
    }
    int findByName(const PersonFields& record) override
    {
        return locate(PersonSearch::byName(record));
    }
    // The place found is the current row: read as the list reads it, a column that it lacks a
    // failure.
    PersonFields personAt(int place) const override
    {
        Q_ASSERT(place == m_persons.currentRow());
        const DbList& row = m_persons;
        return {row.text(InsuranceNumber), row.text(LastName), row.text(FirstName),
                row.text(MiddleName), row.text(CategoryCode)};
    }

private:
    int locate(const PersonSearch::Keys& keys)
    {
        m_persons.first();
        return m_persons.locate(keys.columns, keys.values) ? m_persons.currentRow() : -1;
    }

    DbList& m_persons;
};

// The work log's line for a step of the search.
QString stepText(const PersonSearch::Step& step, const QString& categoryCode)
{
    using Step = PersonSearch::Step;
    const auto number = [&](const QString& what) {
        return QStringLiteral("Личный номер ") + step.number + QStringLiteral(" с кодом ")
            + categoryCode + what;
    };
    switch (step.kind) {
    case Step::NumberEmpty:
        return QStringLiteral("Личный номер пуст, ищем по ФИО");
    case Step::ByNumber:
        return QStringLiteral("Поиск сотрудника в исходных данных");
    case Step::NotFoundTryLatin:
        return number(QStringLiteral(" не найден, меняем буквы на латинские"));
    case Step::NumberFound:
        return number(QStringLiteral(" найден, проверяем ФИО"));
    case Step::NamesDisagree:
        return QStringLiteral("ФИО сотрудника не совпали");
    case Step::NotFoundTryByName:
        return number(QStringLiteral(" не найден, ищем по ФИО"));
    }
    return {};
}

} // namespace

qlonglong PersonMatcher::handleRecord(const PersonFields& fields)
{
    m_log.addEmptyLine();
    m_log.addLine(QStringLiteral("Сотрудник: ") + fields.joined());
    ListLookup lookup(m_db.persons);
    const PersonSearch::Result search = PersonSearch::find(fields, lookup);
    for (const PersonSearch::Step& step : search.steps)
        m_log.addLine(stepText(step, search.record.categoryCode));
    std::optional<HowFound> how;
    switch (search.outcome) {
    case PersonSearch::Outcome::ByNumber:
        how = HowFound::ByNumber;
        break;
    case PersonSearch::Outcome::AfterLatin:
        how = HowFound::AfterLatin;
        break;
    case PersonSearch::Outcome::ByName:
        // The person found by name is the record's only when the user says so.
        if (m_dialogs.askConfirmation(
                PersonSearch::confirmationQuestion(search.record, search.found))
            == Answer::Yes)
            how = HowFound::ByName;
        break;
    case PersonSearch::Outcome::NamesDisagree:
    case PersonSearch::Outcome::NotFound:
        break;
    }
    if (how) {
        const qlonglong id = m_db.persons.valueAt(search.place, m_idColumn).toLongLong();
        m_observer.personFound(id, *how);
        m_log.addLine(QStringLiteral("Сотрудник найден"));
        return id;
    }
    m_log.addLine(QStringLiteral("Исходные данные не найдены, создаем новую запись о сотруднике"));
    // From the search on, the record's number is the Latin one: in the log, the question and a
    // new person's row.
    const qlonglong id = createPerson(search.record);
    m_observer.personFound(id, HowFound::Created);
    m_log.addLine(QStringLiteral("Новый сотрудник добавлен"));
    return id;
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
    // The new person is current in the list, as a person found is: it must be this one, the row
    // just appended, its id read back and compared as the integer it is. (A search by id would
    // keep an index of every id up to date for nothing.)
    const QString idColumn = Person::Id;
    DbList& persons = m_db.persons;
    if (!persons.makeCurrent(persons.rowCount() - 1) || persons.value(idColumn).toLongLong() != id)
        throw Failure(
            QStringLiteral("Новый сотрудник с id %1 не найден в списке сотрудников пачки").arg(id));
    return id;
}
