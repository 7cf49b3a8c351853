#include "merge/ReconciliationWorkbook.h"

#include "merge/ReconciliationTables.h"
#include "merge/WorkbookSheet.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cmath>

namespace {

using Workbook::Book;
using Workbook::Sheet;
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
    Sheet sheet = book.addSheet(QStringLiteral("Итоги"));
    sheet.columns(widths);
    sheet.heading(QStringLiteral("Сверка"), header);
    sheet.header(tableRow, titles);
    for (int line = 0; line < totals.rowCount(); ++line) {
        const lxw_row_t at = tableRow + 1 + lxw_row_t(line);
        if (Totals::monthOf(line) < 12)
            sheet.number(at, 0, Totals::monthOf(line) + 1);
        else
            sheet.text(at, 0, totals.text(line, Totals::Month));
        sheet.text(at, 1, totals.text(line, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            sheet.amount(at, lxw_col_t(c), totals.amount(line, Totals::Column(c)));
    }
    sheet.filter(tableRow, Totals::ColumnCount, tableRow + lxw_row_t(totals.rowCount()));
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
    Sheet sheet = book.addSheet(QStringLiteral("Сотрудники"));
    sheet.columns(widths);
    sheet.header(0, titles);
    for (int row = 0; row < records; ++row) {
        for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
            const auto column = PersonsTable::Column(c);
            if (column == PersonsTable::Periods)
                sheet.number(lxw_row_t(row + 1), lxw_col_t(c), r.persons[row].experienceWritten);
            else
                sheet.text(lxw_row_t(row + 1), lxw_col_t(c), persons.text(row, column));
        }
    }
    sheet.filter(0, PersonsTable::ColumnCount, lxw_row_t(records));
}

void writeChanges(const Reconciliation& r, Book& book)
{
    const int columns = 3 + 2 * Reconciliation::AmountCount;
    QStringList titles{PersonsTable::title(PersonsTable::InsuranceNumber, r),
                       PersonsTable::title(PersonsTable::Name, r),
                       MonthTotalsTable::title(MonthTotalsTable::Month)};
    Widths widths(columns);
    for (int c = 0; c < titles.size(); ++c)
        widths.text(c, titles[c]);
    std::array<double, Reconciliation::AmountCount> largest{};
    for (const Reconciliation::Person& person : r.persons) {
        if (person.changes.isEmpty())
            continue;
        widths.text(0, person.insuranceNumber);
        widths.text(1, person.name);
        for (const Reconciliation::MonthChange& change : person.changes) {
            for (int a = 0; a < Reconciliation::AmountCount; ++a) {
                largest[size_t(a)] = std::max(
                    {largest[size_t(a)], std::fabs(change.before[a]), std::fabs(change.after[a])});
            }
        }
    }
    for (int a = 0; a < Reconciliation::AmountCount; ++a) {
        for (const bool after : {false, true}) {
            const int c = 3 + 2 * a + (after ? 1 : 0);
            titles << Reconciliation::changeTitle(a, after);
            widths.text(c, titles.last());
            widths.amount(c, largest[size_t(a)]);
        }
    }
    Sheet sheet = book.addSheet(QStringLiteral("Изменения по месяцам"));
    sheet.columns(widths);
    sheet.header(0, titles);
    lxw_row_t row = 0;
    for (const Reconciliation::Person& person : r.persons) {
        for (const Reconciliation::MonthChange& change : person.changes) {
            ++row;
            sheet.text(row, 0, person.insuranceNumber);
            sheet.text(row, 1, person.name);
            sheet.number(row, 2, change.month);
            for (int a = 0; a < Reconciliation::AmountCount; ++a) {
                sheet.amount(row, lxw_col_t(3 + 2 * a), change.before[size_t(a)]);
                sheet.amount(row, lxw_col_t(4 + 2 * a), change.after[size_t(a)]);
            }
        }
    }
    sheet.filter(0, lxw_col_t(columns), row);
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
    Sheet sheet = book.addSheet(QStringLiteral("Нет в файле пачки"));
    sheet.columns(widths);
    sheet.header(0, titles);
    lxw_row_t row = 0;
    for (const Reconciliation::Untouched& person : r.untouched) {
        ++row;
        sheet.text(row, 0, person.insuranceNumber);
        sheet.text(row, 1, person.name);
    }
    sheet.filter(0, 2, row);
}

} // namespace

QString ReconciliationWorkbook::libraryVersion()
{
    return Workbook::libraryVersion();
}

Workbook::Written ReconciliationWorkbook::writeInto(const QString& folder,
                                                    const Reconciliation& reconciliation)
{
    return Workbook::write(folder, FileName, [&](Book& book) {
        writeTotals(reconciliation, book);
        writePersons(reconciliation, book);
        writeChanges(reconciliation, book);
        writeUntouched(reconciliation, book);
    });
}
