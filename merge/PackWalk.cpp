#include "merge/PackWalk.h"

#include "core/Text.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "merge/LineWriter.h"
#include "merge/MergeCounts.h"
#include "merge/PackFile.h"
#include "merge/PackFormat.h"
#include "merge/PackRowIds.h"
#include "merge/PersonMatcher.h"
#include "merge/Reconciliation.h"

#include <QSet>

namespace {
// How many lines pass between two progress reports.
constexpr int ProgressEvery = 256;

// A personal number as the merge's search compares it: its look-alike letters Latin, letter case
// aside. An empty one names nobody.
QString numberKey(const QString& number)
{
    return Text::trimmed(number).isEmpty() ? QString()
                                           : PersonMatcher::latinizeNumber(number).toCaseFolded();
}
} // namespace

PackWalk::PackWalk(Database& database, PackFile& packFile, WorkLog& log, Dialogs& dialogs,
                   int monthsToKeep, ExperienceMode experienceMode, MergeCounts& counts)
    : m_db(database)
    , m_packFile(packFile)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_monthsToKeep(monthsToKeep)
    , m_experienceMode(experienceMode)
    , m_counts(counts)
{ }

void PackWalk::run(const Progress& progress)
{
    const qlonglong packageId = m_db.packages.value(QStringLiteral("id")).toLongLong();
    PackRowIds rows(m_db.connection, packageId, m_reconciliation != nullptr);
    LineWriter writer(m_db, rows, m_log, m_monthsToKeep, m_experienceMode);
    PersonMatcher matcher(m_db, writer, m_log, m_dialogs);
    matcher.setCounts(&m_counts);
    writer.setCounts(&m_counts);
    writer.setReconciliation(m_reconciliation);
    // The persons of the draft pack as the walk found it, by id; those the records found, and
    // the personal numbers that outgoing records and skipped ones carry.
    QList<std::pair<qlonglong, Reconciliation::Untouched>> draftPersons;
    QSet<qlonglong> named;
    QSet<QString> outgoingNumbers;
    QSet<QString> skippedNumbers;
    if (m_reconciliation) {
        m_reconciliation->replacesExperience = m_experienceMode == ExperienceMode::Replace;
        // Read along with the rows' ids where they are read.
        const Reconciliation::MonthAmounts* found = rows.startTotals();
        m_reconciliation->before = found ? *found
                                         : PackRowIds::readTotals(m_db.connection, packageId);
        const DbList& persons = m_db.persons;
        const int id = persons.columnIndex(QStringLiteral("id"));
        const int number = persons.columnIndex(QStringLiteral("insurance_number"));
        const int last = persons.columnIndex(QStringLiteral("last_name"));
        const int first = persons.columnIndex(QStringLiteral("first_name"));
        const int middle = persons.columnIndex(QStringLiteral("middle_name"));
        for (int row = 0; row < persons.rowCount(); ++row) {
            draftPersons.append(
                {persons.valueAt(row, id).toLongLong(),
                 {persons.valueAt(row, number).toString(),
                  Reconciliation::personName(persons.valueAt(row, last).toString(),
                                             persons.valueAt(row, first).toString(),
                                             persons.valueAt(row, middle).toString())}});
        }
    }
    // Whether the month and experience lines that follow go to a person: not before the first
    // record, nor after a record that is not outgoing.
    bool hasPerson = false;
    int lineNumber = 2; // the checks have read the header and the payer line
    const qint64 total = m_packFile.size();
    int sinceReport = 0;
    progress(m_packFile.position(), total);
    while (!m_packFile.atEnd()) {
        if (++sinceReport == ProgressEvery) {
            sinceReport = 0;
            progress(m_packFile.position(), total);
        }
        const QString line = m_packFile.readLine();
        ++lineNumber;
        switch (PackFormat::kindOf(line)) {
        case PackFormat::LineKind::Person: {
            writer.finishRecord();
            hasPerson = false;
            ++m_counts.persons;
            const PackFormat::Fields record(line);
            if (m_reconciliation) {
                m_reconciliation->persons.append(
                    {record.text(4),
                     Reconciliation::personName(record.text(5), record.text(6), record.text(7)),
                     record.text(8),
                     Reconciliation::Found::Skipped,
                     {},
                     {},
                     0,
                     {}});
            }
            if (record.view(2) != PackFormat::OutgoingMark) {
                if (m_reconciliation)
                    skippedNumbers.insert(numberKey(record.text(4)));

                ++m_counts.skipped;
                m_log.addEmptyLine();
                m_log.addLine(QStringLiteral("Пропущена запись, не отмеченная как (И)сходящая"));
                break;
            }
            const PersonFields person = PersonFields::fromRecord(record);
            const Reconciliation::Found found = matcher.handleRecord(person);
            hasPerson = true;
            if (m_reconciliation) {
                m_reconciliation->persons.last().found = found;
                named.insert(m_db.persons.value(QStringLiteral("id")).toLongLong());
                outgoingNumbers.insert(numberKey(person.insuranceNumber));
            }
            m_log.addLine(QStringLiteral("Загружаем данные о начислениях и взносах"));
            writer.setRecord(person);
            writer.clearExperience();
            break;
        }
        case PackFormat::LineKind::Month:
            if (hasPerson)
                writer.applyAccrualLine(line, lineNumber);
            break;
        case PackFormat::LineKind::Experience:
            if (hasPerson)
                writer.applyExperienceLine(line);
            break;
        case PackFormat::LineKind::Other:
            break;
        }
    }
    writer.finishRecord();
    if (m_reconciliation) {
        // Where each month row that the merge wrote is one it knows the amounts of, before and
        // after, the totals after are those before moved by what it wrote; the tests hold them
        // to the rows' own sums. Otherwise the rows are summed again.
        if (const Reconciliation::MonthAmounts* found = rows.startTotals();
            found && !rows.severalRowsInAMonth()) {
            for (int m = 0; m < 12; ++m) {
                for (int a = 0; a < Reconciliation::AmountCount; ++a) {
                    m_reconciliation->after[size_t(m)][size_t(a)] = (*found)[size_t(m)][size_t(a)]
                        + m_reconciliation->moved[size_t(m)][size_t(a)];
                }
            }
        } else {
            m_reconciliation->after = PackRowIds::readTotals(m_db.connection, packageId);
        }
        // A person that a record names is no person the file left out, whoever the merge found
        // for the record; one entered twice in the draft is one person. Those named only by
        // records that are not outgoing are told apart.
        QSet<std::pair<QString, QString>> listed;
        for (const auto& [id, person] : std::as_const(draftPersons)) {
            const QString key = numberKey(person.insuranceNumber);
            if (named.contains(id) || (!key.isEmpty() && outgoingNumbers.contains(key))
                || listed.contains({key, person.name}))
                continue;
            listed.insert({key, person.name});
            if (!key.isEmpty() && skippedNumbers.contains(key))
                m_reconciliation->notOutgoing.append(person);
            else
                m_reconciliation->untouched.append(person);
        }
    }
    progress(total, total);
}
