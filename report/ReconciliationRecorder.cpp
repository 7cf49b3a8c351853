#include "report/ReconciliationRecorder.h"

#include "core/Text.h"
#include "core/Wording.h"
#include "db/DbList.h"
#include "db/Schema.h"
#include "pack/PersonalNumber.h"
#include "merge/PackRowIds.h"

#include <algorithm>

namespace {

// A personal number as the merge's search compares it: its look-alike letters Latin, letter case
// aside. An empty one names nobody.
QString numberKey(const QString& number)
{
    return Text::trimmed(number).isEmpty() ? QString()
                                           : PersonalNumber::latinized(number).toCaseFolded();
}

} // namespace

ReconciliationRecorder::ReconciliationRecorder(Reconciliation& reconciliation)
    : m_reconciliation(reconciliation)
{ }

void ReconciliationRecorder::walkStarted(const Start& start)
{
    m_start.emplace(start);
    m_reconciliation.replacesExperience = start.experienceMode == ExperienceMode::Replace;
    m_reconciliation.before = start.rows.totalsBefore();
    const DbList& persons = start.persons;
    m_named.reserve(persons.rowCount());
    m_outgoingNumbers.reserve(persons.rowCount());
    const int id = persons.columnIndex(Schema::Person::Id);
    const int number = persons.columnIndex(Schema::Person::InsuranceNumber);
    const int last = persons.columnIndex(Schema::Person::LastName);
    const int first = persons.columnIndex(Schema::Person::FirstName);
    const int middle = persons.columnIndex(Schema::Person::MiddleName);
    for (int row = 0; row < persons.rowCount(); ++row) {
        m_draftPersons.append({persons.valueAt(row, id).toLongLong(),
                               {persons.valueAt(row, number).toString(),
                                Wording::personName(persons.valueAt(row, last).toString(),
                                                    persons.valueAt(row, first).toString(),
                                                    persons.valueAt(row, middle).toString())}});
    }
}

void ReconciliationRecorder::recordRead(const PersonFields& record, bool outgoing)
{
    m_reconciliation.persons.append(
        {record.insuranceNumber,
         Wording::personName(record.lastName, record.firstName, record.middleName),
         record.categoryCode,
         HowFound::Skipped,
         {},
         {},
         0,
         {}});
    m_recordNumber = numberKey(record.insuranceNumber);
    if (!outgoing && !m_recordNumber.isEmpty())
        m_skippedNumbers.insert(m_recordNumber);
}

void ReconciliationRecorder::personFound(qlonglong person, HowFound how)
{
    m_reconciliation.persons.last().found = how;
    m_named.insert(person);
    if (!m_recordNumber.isEmpty())
        m_outgoingNumbers.insert(m_recordNumber);
}

void ReconciliationRecorder::monthKept(int month, const PackFormat::Fields& line)
{
    // A kept month's line is not read for writing: an amount there that is no number stops
    // nothing, and is no part of the totals.
    Amounts& totals = m_reconciliation.pack[size_t(month - 1)];
    for (int a = 0; a < AmountCount; ++a) {
        const QStringView field = line.view(PackFormat::Month::amountField(a));
        if (Text::trimmed(field).isEmpty())
            continue;
        if (const std::optional<double> amount = PackFormat::readAmount(field))
            totals[size_t(a)] += *amount;
    }
    m_reconciliation.persons.last().monthsKept << month;
}

void ReconciliationRecorder::monthLineRead(const MonthLine& line)
{
    // A line of which no value was read writes none: its month is not one it wrote.
    if (line.present == 0)
        return;
    Amounts& totals = m_reconciliation.pack[size_t(line.month - 1)];
    for (int a = 0; a < AmountCount; ++a)
        totals[size_t(a)] += line.amounts[size_t(a)]; // 0 where left out

    m_changedPerson = line.person;
    std::optional<Reconciliation::MonthChange>& change = m_changes[size_t(line.month - 1)];
    if (!change) {
        // The record's first line of the month: recordEnded lists the months in order.
        change = Reconciliation::MonthChange{line.month, {}, {}};
        // A created person had no row: its months start from nothing.
        if (!line.newPerson)
            change->before = m_start->rows.amountsOf(line.person, line.month);
        change->after = change->before;
    }
    // Bit 0 of present is the min wage code; the amounts follow.
    for (int a = 0; a < AmountCount; ++a) {
        if (line.present & (1u << (a + 1)))
            change->after[size_t(a)] = line.amounts[size_t(a)];
    }
    // A later record of the same person starts from what this one leaves.
    m_start->rows.noteWritten(line.person, line.month, change->after);
}

void ReconciliationRecorder::periodWritten()
{
    ++m_reconciliation.persons.last().experienceWritten;
}

void ReconciliationRecorder::recordEnded()
{
    Reconciliation::Person* person = nullptr;
    for (std::optional<Reconciliation::MonthChange>& change : m_changes) {
        if (!change)
            continue;
        if (!person) {
            person = &m_reconciliation.persons.last();
            // Room for the record's months at once, not list by list as they come.
            const auto months = std::count_if(m_changes.cbegin(), m_changes.cend(),
                                              [](const auto& month) { return month.has_value(); });
            person->monthsWritten.reserve(months);
            person->changes.reserve(months);
        }
        person->monthsWritten << change->month;
        // As the row holds it, where a trigger may have changed what the lines wrote.
        change->after = m_start->rows.amountsAfter(m_changedPerson, change->month, change->after);
        if (change->before != change->after) {
            person->changes << *change;
            Amounts& moved = m_reconciliation.moved[size_t(change->month - 1)];
            for (int a = 0; a < AmountCount; ++a)
                moved[size_t(a)] += change->after[size_t(a)] - change->before[size_t(a)];
        }
        change.reset();
    }
}

void ReconciliationRecorder::walkEnded()
{
    m_reconciliation.after = m_start->rows.totalsAfter(m_reconciliation.moved);
    // A person that a record names is no person the file left out, whoever the merge found for
    // the record; one entered twice in the draft is one person. Those named only by records
    // that are not outgoing are told apart.
    QSet<std::pair<QString, QString>> listed;
    for (const auto& [id, person] : std::as_const(m_draftPersons)) {
        const QString key = numberKey(person.insuranceNumber);
        if (m_named.contains(id) || (!key.isEmpty() && m_outgoingNumbers.contains(key))
            || listed.contains({key, person.name}))
            continue;
        listed.insert({key, person.name});
        if (!key.isEmpty() && m_skippedNumbers.contains(key))
            m_reconciliation.notOutgoing.append(person);
        else
            m_reconciliation.untouched.append(person);
    }
}
