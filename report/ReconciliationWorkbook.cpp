/*
 * Fills the reconciliation's workbook sheet by sheet and leaves the file, the formats and the
 * splitting of long tables to Workbook::write, Book and Table. writeInto hands over a callback
 * that runs the four writers one after another on the same Book. Each writer goes over its data
 * twice, first for titles and column widths and then for the rows, because Table sets the widths
 * and writes the titles as soon as it is made. Within a table, nextRow comes before the cells of a
 * row, and finish after the last one.
 */
#include "report/ReconciliationWorkbook.h"

#include "report/ReconciliationTables.h"
#include "report/WorkbookSheet.h"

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
    // The title takes row 0 and the header's lines the rows from 1, so adding 2 leaves one empty
    // row above the table: four lines fill rows 1 to 4, row 5 stays empty and the column titles
    // stand in row 6.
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
    // Has to come before the Table is made, which writes its titles further down: the workbook is
    // opened with constant_memory, where the library takes rows only from top to bottom.
    sheet.heading(QStringLiteral("Сверка"), header);
    Table table(book, sheet, tableRow, titles, widths);
    for (int line = 0; line < totals.rowCount(); ++line) {
        table.nextRow();
        // Months are written as the numbers 1 to 12, so that a spreadsheet sorts them as numbers;
        // the year has only its text. Row 14 gives 14 % 13 = 1, which is month 2 of indicator 1,
        // and row 25 gives 12, that indicator's year.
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
    // The model's rows go on after the records with the persons that no record named. Stopping at
    // the number of records leaves those to writeUntouched and keeps r.persons[row] inside the
    // list.
    const int records = int(r.persons.size());
    QStringList titles;
    Widths widths(PersonsTable::ColumnCount);
    for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
        titles << PersonsTable::title(PersonsTable::Column(c), r);
        widths.text(c, titles.last());
        // Periods is written below as a number straight from the record, not as the model's text,
        // so only its title is measured.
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
    using Changes = ChangesTable;
    QStringList titles;
    Widths widths(Changes::ColumnCount);
    for (int c = 0; c < Changes::ColumnCount; ++c) {
        titles << Changes::title(c, r);
        widths.text(c, titles.last());
    }
    // Only the slot of a pair's first column is used, for the larger size of its two amounts.
    // Indicator 1 has columns 5 and 6: 100 before and 2500 after put 2500 into slot 5, and both
    // columns take their width from it.
    std::array<double, Changes::ColumnCount> largest{};
    for (const Reconciliation::Person& person : r.persons) {
        // Such a person gets no row below, so a long name must not widen the column.
        if (person.changes.isEmpty())
            continue;
        widths.text(Changes::InsuranceNumber, Changes::text(person, Changes::InsuranceNumber));
        widths.text(Changes::Name, Changes::text(person, Changes::Name));
        for (const Reconciliation::MonthChange& change : person.changes) {
            for (int a = 0; a < AmountCount; ++a) {
                const int c = Changes::amountColumn(a, false);
                largest[size_t(c)] = std::max({largest[size_t(c)],
                                               std::fabs(Changes::amount(change, c)),
                                               std::fabs(Changes::amount(change, c + 1))});
            }
        }
    }
    // An amount's two columns are as wide as the larger of them needs.
    for (int a = 0; a < AmountCount; ++a) {
        for (const bool after : {false, true})
            widths.amount(Changes::amountColumn(a, after),
                          largest[size_t(Changes::amountColumn(a, false))]);
    }
    Table table(book, book.addSheet(QStringLiteral("Изменения по месяцам")), 0, titles, widths);
    for (const Reconciliation::Person& person : r.persons) {
        for (const Reconciliation::MonthChange& change : person.changes) {
            table.nextRow();
            // Number and name are repeated in each month's row, so that a row still tells whose it
            // is after sorting or filtering.
            table.text(Changes::InsuranceNumber, Changes::text(person, Changes::InsuranceNumber));
            table.text(Changes::Name, Changes::text(person, Changes::Name));
            table.number(Changes::Month, change.month);
            for (int c = Changes::FirstAmount; c < Changes::ColumnCount; ++c)
                table.amount(lxw_col_t(c), Changes::amount(change, c));
        }
    }
    table.finish();
}

void writeUntouched(const Reconciliation& r, Book& book)
{
    using Untouched = UntouchedTable;
    QStringList titles;
    Widths widths(Untouched::ColumnCount);
    for (int c = 0; c < Untouched::ColumnCount; ++c) {
        titles << Untouched::title(Untouched::Column(c), r);
        widths.text(c, titles.last());
    }
    for (const Reconciliation::Untouched& person : r.untouched) {
        for (int c = 0; c < Untouched::ColumnCount; ++c)
            widths.text(c, Untouched::text(person, Untouched::Column(c)));
    }
    // Made even when there is nobody to list: the sheet then holds its titles alone.
    Table table(book, book.addSheet(QStringLiteral("Нет в файле пачки")), 0, titles, widths);
    for (const Reconciliation::Untouched& person : r.untouched) {
        table.nextRow();
        for (int c = 0; c < Untouched::ColumnCount; ++c)
            table.text(lxw_col_t(c), Untouched::text(person, Untouched::Column(c)));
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
    // The callback may hold the reconciliation by reference because it runs before write returns.
    // The order of its calls is the order of the sheets in the workbook.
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
