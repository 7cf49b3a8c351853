#include "merge/ReconciliationWorkbook.h"

#include "merge/ReconciliationTables.h"
#include "merge/WorkbookSheet.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cmath>

namespace {

using Workbook::Sheet;
using Workbook::Widths;

lxw_worksheet* addSheet(lxw_workbook* workbook, const char* name)
{
    return workbook_add_worksheet(workbook, name);
}

void writeTotals(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    using Totals = MonthTotalsTable;
    const MonthTotalsTable totals(r);
    const QList<std::pair<QString, QString>> header = r.headerLines();
    const lxw_row_t tableRow = lxw_row_t(header.size() + 2);
    Widths widths(Totals::ColumnCount);
    for (int c = 0; c < Totals::ColumnCount; ++c)
        widths.text(c, Totals::title(Totals::Column(c)));
    // The header's labels whole beside their values; the values may run on over the empty
    // cells to their right.
    for (const auto& line : header)
        widths.text(0, line.first);
    for (int row = 0; row < totals.rowCount(); ++row) {
        widths.text(Totals::Indicator, totals.text(row, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            widths.amount(c, totals.amount(row, Totals::Column(c)));
    }
    widths.apply(sheet.handle());
    sheet.heading(QStringLiteral("Сверка"), header, bold);
    for (int c = 0; c < Totals::ColumnCount; ++c)
        sheet.text(tableRow, lxw_col_t(c), Totals::title(Totals::Column(c)), bold);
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
    sheet.table(tableRow, Totals::ColumnCount, tableRow + lxw_row_t(totals.rowCount()));
}

void writePersons(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    const PersonsTable persons(r);
    const int records = int(r.persons.size());
    Widths widths(PersonsTable::ColumnCount);
    for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
        widths.text(c, PersonsTable::title(PersonsTable::Column(c), r));
        if (c == PersonsTable::Periods)
            continue;
        for (int row = 0; row < records; ++row)
            widths.text(c, persons.text(row, PersonsTable::Column(c)));
    }
    widths.apply(sheet.handle());
    for (int c = 0; c < PersonsTable::ColumnCount; ++c)
        sheet.text(0, lxw_col_t(c), PersonsTable::title(PersonsTable::Column(c), r), bold);
    for (int row = 0; row < records; ++row) {
        for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
            const auto column = PersonsTable::Column(c);
            if (column == PersonsTable::Periods)
                sheet.number(lxw_row_t(row + 1), lxw_col_t(c), r.persons[row].experienceWritten);
            else
                sheet.text(lxw_row_t(row + 1), lxw_col_t(c), persons.text(row, column));
        }
    }
    sheet.table(0, PersonsTable::ColumnCount, lxw_row_t(records));
}

void writeChanges(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    const int columns = 3 + 2 * Reconciliation::AmountCount;
    Widths widths(columns);
    widths.text(0, PersonsTable::title(PersonsTable::InsuranceNumber, r));
    widths.text(1, PersonsTable::title(PersonsTable::Name, r));
    widths.text(2, MonthTotalsTable::title(MonthTotalsTable::Month));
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
            widths.text(c, Reconciliation::changeTitle(a, after));
            widths.amount(c, largest[size_t(a)]);
        }
    }
    widths.apply(sheet.handle());
    sheet.text(0, 0, PersonsTable::title(PersonsTable::InsuranceNumber, r), bold);
    sheet.text(0, 1, PersonsTable::title(PersonsTable::Name, r), bold);
    sheet.text(0, 2, MonthTotalsTable::title(MonthTotalsTable::Month), bold);
    for (int a = 0; a < Reconciliation::AmountCount; ++a) {
        sheet.text(0, lxw_col_t(3 + 2 * a), Reconciliation::changeTitle(a, false), bold);
        sheet.text(0, lxw_col_t(4 + 2 * a), Reconciliation::changeTitle(a, true), bold);
    }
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
    sheet.table(0, lxw_col_t(columns), row);
}

void writeUntouched(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    Widths widths(2);
    widths.text(0, PersonsTable::title(PersonsTable::InsuranceNumber, r));
    widths.text(1, PersonsTable::title(PersonsTable::Name, r));
    for (const Reconciliation::Untouched& person : r.untouched) {
        widths.text(0, person.insuranceNumber);
        widths.text(1, person.name);
    }
    widths.apply(sheet.handle());
    sheet.text(0, 0, PersonsTable::title(PersonsTable::InsuranceNumber, r), bold);
    sheet.text(0, 1, PersonsTable::title(PersonsTable::Name, r), bold);
    lxw_row_t row = 0;
    for (const Reconciliation::Untouched& person : r.untouched) {
        ++row;
        sheet.text(row, 0, person.insuranceNumber);
        sheet.text(row, 1, person.name);
    }
    sheet.table(0, 2, row);
}

} // namespace

QString ReconciliationWorkbook::libraryVersion()
{
    return Workbook::libraryVersion();
}

QString ReconciliationWorkbook::writeInto(const QString& folder,
                                          const Reconciliation& reconciliation)
{
    return Workbook::write(
        folder, FileName, [&](lxw_workbook* workbook, lxw_format* bold, lxw_format* amount) {
            const Reconciliation& r = reconciliation;
            writeTotals(r, Sheet(addSheet(workbook, "Итоги"), amount), bold);
            writePersons(r, Sheet(addSheet(workbook, "Сотрудники"), amount), bold);
            writeChanges(r, Sheet(addSheet(workbook, "Изменения по месяцам"), amount), bold);
            writeUntouched(r, Sheet(addSheet(workbook, "Нет в файле пачки"), amount), bold);
        });
}
