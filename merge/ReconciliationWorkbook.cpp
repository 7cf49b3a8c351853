#include "merge/ReconciliationWorkbook.h"

#include "merge/ReconciliationTables.h"
#include "merge/WorkbookSheet.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cmath>

namespace {

using Workbook::Book;
using Workbook::Table;
using Workbook::Widths;

void writeTotals(const Reconciliation& r, Book& book)
{
    using Totals = MonthTotalsTable;
    const MonthTotalsTable totals(r);
    const QList<std::pair<QString, QString>> header = r.headerLines();
    const lxw_row_t tableRow = lxw_row_t(header.size() + 2);
    QStringList titles;
    Widths widths(Totals::ColumnCount);
    for (int c = 0; c < Totals::ColumnCount; ++c) {
        titles << Totals::title(Totals::Column(c));
        widths.text(c, titles.last());
    }
    // The header's labels whole beside their values; the values may run on over the empty
    // cells to their right.
    for (const auto& line : header)
        widths.text(0, line.first);
    for (int row = 0; row < totals.rowCount(); ++row) {
        widths.text(Totals::Indicator, totals.text(row, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            widths.amount(c, totals.amount(row, Totals::Column(c)));
    }
    Workbook::Sheet sheet = book.addSheet(QStringLiteral("Итоги"));
    sheet.heading(QStringLiteral("Сверка"), header);
    Table table(book, sheet, tableRow, titles, widths);
    for (int line = 0; line < totals.rowCount(); ++line) {
        table.nextRow();
        if (Totals::monthOf(line) < 12)
            table.number(0, Totals::monthOf(line) + 1);
        else
            table.text(0, totals.text(line, Totals::Month));
        table.text(1, totals.text(line, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            table.amount(lxw_col_t(c), totals.amount(line, Totals::Column(c)));
    }
    table.finish();
}

void writePersons(const Reconciliation& r, Book& book)
{
    const PersonsTable persons(r);
    const int records = int(r.persons.size());
    QStringList titles;
    Widths widths(PersonsTable::ColumnCount);
    for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
        titles << PersonsTable::title(PersonsTable::Column(c), r);
        widths.text(c, titles.last());
        if (c == PersonsTable::Periods)
            continue;
        for (int row = 0; row < records; ++row)
            widths.text(c, persons.text(row, PersonsTable::Column(c)));
    }
    Table table(book, book.addSheet(QStringLiteral("Сотрудники")), 0, titles, widths);
    for (int row = 0; row < records; ++row) {
        table.nextRow();
        for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
            const auto column = PersonsTable::Column(c);
            if (column == PersonsTable::Periods)
                table.number(lxw_col_t(c), r.persons[row].experienceWritten);
            else
                table.text(lxw_col_t(c), persons.text(row, column));
        }
    }
    table.finish();
}

void writeChanges(const Reconciliation& r, Book& book)
{
    const int columns = 3 + 2 * AmountCount;
    QStringList titles{PersonsTable::title(PersonsTable::InsuranceNumber, r),
                       PersonsTable::title(PersonsTable::Name, r),
                       MonthTotalsTable::title(MonthTotalsTable::Month)};
    Widths widths(columns);
    for (int c = 0; c < titles.size(); ++c)
        widths.text(c, titles[c]);
    std::array<double, AmountCount> largest{};
    for (const Reconciliation::Person& person : r.persons) {
        if (person.changes.isEmpty())
            continue;
        widths.text(0, person.insuranceNumber);
        widths.text(1, person.name);
        for (const Reconciliation::MonthChange& change : person.changes) {
            for (int a = 0; a < AmountCount; ++a) {
                largest[size_t(a)] = std::max(
                    {largest[size_t(a)], std::fabs(change.before[a]), std::fabs(change.after[a])});
            }
        }
    }
    for (int a = 0; a < AmountCount; ++a) {
        for (const bool after : {false, true}) {
            const int c = 3 + 2 * a + (after ? 1 : 0);
            titles << Reconciliation::changeTitle(a, after);
            widths.text(c, titles.last());
            widths.amount(c, largest[size_t(a)]);
        }
    }
    Table table(book, book.addSheet(QStringLiteral("Изменения по месяцам")), 0, titles, widths);
    for (const Reconciliation::Person& person : r.persons) {
        for (const Reconciliation::MonthChange& change : person.changes) {
            table.nextRow();
            table.text(0, person.insuranceNumber);
            table.text(1, person.name);
            table.number(2, change.month);
            for (int a = 0; a < AmountCount; ++a) {
                table.amount(lxw_col_t(3 + 2 * a), change.before[size_t(a)]);
                table.amount(lxw_col_t(4 + 2 * a), change.after[size_t(a)]);
            }
        }
    }
    table.finish();
}

void writeUntouched(const Reconciliation& r, Book& book)
{
    const QStringList titles{PersonsTable::title(PersonsTable::InsuranceNumber, r),
                             PersonsTable::title(PersonsTable::Name, r)};
    Widths widths(2);
    widths.text(0, titles[0]);
    widths.text(1, titles[1]);
    for (const Reconciliation::Untouched& person : r.untouched) {
        widths.text(0, person.insuranceNumber);
        widths.text(1, person.name);
    }
    Table table(book, book.addSheet(QStringLiteral("Нет в файле пачки")), 0, titles, widths);
    for (const Reconciliation::Untouched& person : r.untouched) {
        table.nextRow();
        table.text(0, person.insuranceNumber);
        table.text(1, person.name);
    }
    table.finish();
}

} // namespace

QString ReconciliationWorkbook::libraryVersion()
{
    return Workbook::libraryVersion();
}

Workbook::Written ReconciliationWorkbook::writeInto(const QString& folder,
                                                    const Reconciliation& reconciliation,
                                                    int rowsPerSheet)
{
    return Workbook::write(
        folder, FileName,
        [&](Book& book) {
            writeTotals(reconciliation, book);
            writePersons(reconciliation, book);
            writeChanges(reconciliation, book);
            writeUntouched(reconciliation, book);
        },
        rowsPerSheet);
}
