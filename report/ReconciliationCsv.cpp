#include "report/ReconciliationCsv.h"

#include "report/CsvWriter.h"
#include "report/ReconciliationTables.h"

#include <algorithm>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The lines of persons [from, to) in the two tables of persons: their own rows, and their
// changed months. Each part of the persons is written by a writer of its own, so that the parts
// of a large reconciliation are written side by side, then joined in order.
struct PersonLines {
    CsvWriter persons;
    CsvWriter changes;
};
PersonLines personLines(const Reconciliation& r, const PersonsTable& table, qsizetype from,
                        qsizetype to)
{
    qsizetype changes = 0;
    for (qsizetype p = from; p < to; ++p)
        changes += r.persons[p].changes.size();
    PersonLines lines{CsvWriter((to - from) * 100), CsvWriter(changes * 160)};
    for (qsizetype row = from; row < to; ++row) {
        for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
            const auto column = PersonsTable::Column(c);
            if (PersonsTable::isText(column))
                lines.persons.text(table.text(int(row), column));
            else
                lines.persons.field(table.text(int(row), column));
        }
        lines.persons.endLine();
    }
    for (qsizetype p = from; p < to; ++p) {
        const Reconciliation::Person& person = r.persons[p];
        if (person.changes.isEmpty())
            continue;
        // The person's fields once, for each of the months changed.
        const QByteArray who = CsvWriter::encoded(
                                   ChangesTable::text(person, ChangesTable::InsuranceNumber))
            + ';' + CsvWriter::encoded(ChangesTable::text(person, ChangesTable::Name));
        for (const Reconciliation::MonthChange& change : person.changes) {
            lines.changes.encodedFields(who).number(change.month);
            for (int c = ChangesTable::FirstAmount; c < ChangesTable::ColumnCount; ++c)
                lines.changes.amount(ChangesTable::amount(change, c));
            lines.changes.endLine();
        }
    }
    return lines;
}

// Persons fewer than this are written in one part: a thread costs more than they take.
constexpr qsizetype PersonsInOnePart = 4096;

} // namespace

namespace ReconciliationCsv {

QByteArray bytes(const Reconciliation& r)
{
    const QList<Reconciliation::Person>& persons = r.persons;
    // The persons' lines first, in parts side by side where there are many persons and the
    // machine has the processors for it: tens of thousands of persons are tens of megabytes.
    // The parts only read what is here.
    const PersonsTable table(r);
    const qsizetype processors = qsizetype(std::max(1u, std::thread::hardware_concurrency()));
    const qsizetype parts = std::clamp<qsizetype>(persons.size() / PersonsInOnePart, 1,
                                                  std::min<qsizetype>(processors, 8));
    const auto partStart = [&](qsizetype part) { return persons.size() * part / parts; };
    // A part whose thread the system refuses is written here, after the first.
    std::vector<std::future<PersonLines>> others;
    for (qsizetype part = 1; part < parts; ++part) {
        try {
            others.push_back(std::async(std::launch::async, personLines, std::cref(r),
                                        std::cref(table), partStart(part), partStart(part + 1)));
        } catch (const std::system_error&) {
            others.push_back(std::async(std::launch::deferred, personLines, std::cref(r),
                                        std::cref(table), partStart(part), partStart(part + 1)));
        }
    }
    std::vector<PersonLines> lines;
    lines.push_back(personLines(r, table, 0, partStart(1)));
    for (std::future<PersonLines>& other : others)
        lines.push_back(other.get());

    qsizetype size = 4096 + r.untouched.size() * 60;
    for (const PersonLines& part : lines)
        size += part.persons.size() + part.changes.size();
    CsvWriter csv(size);

    csv.byteOrderMark().field("Сверка").endLine();
    for (const auto& [label, value] : r.headerLines())
        csv.field(label).field(value).endLine();
    csv.endLine();
    // The tables as the window shows them, their amounts written as the numbers they are, and
    // the texts that a spreadsheet would take for numbers or dates ("01", "1-3") as formulas
    // that give the text.
    csv.field("Итоги по месяцам").endLine();
    using Totals = MonthTotalsTable;
    for (int c = 0; c < Totals::ColumnCount; ++c)
        csv.field(Totals::title(Totals::Column(c)));
    csv.endLine();
    const MonthTotalsTable totals(r);
    for (int row = 0; row < totals.rowCount(); ++row) {
        csv.field(totals.text(row, Totals::Month)).field(totals.text(row, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            csv.amount(totals.amount(row, Totals::Column(c)));
        csv.endLine();
    }

    csv.endLine();
    csv.field("Сотрудники").endLine();
    // The records alone; the persons not in the file have a table of their own.
    for (int c = 0; c < PersonsTable::ColumnCount; ++c)
        csv.field(PersonsTable::title(PersonsTable::Column(c), r));
    csv.endLine();
    for (const PersonLines& part : lines)
        csv.lines(part.persons);

    csv.endLine();
    csv.field("Изменения по месяцам").endLine();
    for (int c = 0; c < ChangesTable::ColumnCount; ++c)
        csv.field(ChangesTable::title(c, r));
    csv.endLine();
    for (const PersonLines& part : lines)
        csv.lines(part.changes);

    csv.endLine();
    csv.field("Сотрудники рабочей пачки, которых нет в файле пачки").endLine();
    for (int c = 0; c < UntouchedTable::ColumnCount; ++c)
        csv.field(UntouchedTable::title(UntouchedTable::Column(c), r));
    csv.endLine();
    for (const Reconciliation::Untouched& person : r.untouched) {
        for (int c = 0; c < UntouchedTable::ColumnCount; ++c)
            csv.field(UntouchedTable::text(person, UntouchedTable::Column(c)));
        csv.endLine();
    }
    return csv.take();
}

} // namespace ReconciliationCsv
