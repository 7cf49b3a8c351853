/*
 * Hands Workbook::write a callback that lays out the sheet: it measures the column widths over the
 * findings, writes the heading and the counts, then feeds the table row by row. The measuring
 * comes first because the table takes the finished widths when it is made.
 */
#include "report/PackCheckWorkbook.h"

#include "report/FindingsTable.h"
#include "report/WorkbookSheet.h"

Workbook::Written PackCheckWorkbook::writeInto(const QString& folder, const PackCheck& check,
                                               int rowsPerSheet)
{
    return Workbook::write(
        folder, FileName,
        [&](Workbook::Book& book) {
            const QList<std::pair<QString, QString>> header = check.headerLines();
            QStringList titles;
            Workbook::Widths widths(FindingsTable::ColumnCount);
            // The labels of the header lines share column 0 with the severities, so they count
            // towards its width.
            for (const auto& line : header)
                widths.text(0, line.first);
            for (int c = 0; c < FindingsTable::ColumnCount; ++c) {
                titles << FindingsTable::title(FindingsTable::Column(c));
                widths.text(c, titles.last());
                // The text of a finding is long: its column is as wide as a screen's worth.
                if (c == FindingsTable::Text)
                    continue;
                for (int f = 0; f < check.findings.size(); ++f)
                    widths.text(c,
                                FindingsTable::text(check.findings[f], FindingsTable::Column(c)));
            }
            widths.text(FindingsTable::Text, QString(58, u'0'));

            Workbook::Sheet sheet = book.addSheet(QStringLiteral("Проверка"));
            lxw_row_t row = sheet.heading(QStringLiteral("Проверка файла пачки"), header);
            sheet.text(row++, 0, check.countsText(), book.bold());
            // The counts took one row and row++ moved past it; row + 1 leaves another free before
            // the table. With the counts in row 7, the table is given row 9.
            Workbook::Table table(book, sheet, row + 1, titles, widths);
            for (int f = 0; f < check.findings.size(); ++f) {
                table.nextRow();
                for (int c = 0; c < FindingsTable::ColumnCount; ++c) {
                    // A line of 0 or less is no number to show and goes through the text branch.
                    if (c == FindingsTable::Line && check.findings[f].line > 0)
                        table.number(lxw_col_t(c), check.findings[f].line);
                    else
                        table.text(
                            lxw_col_t(c),
                            FindingsTable::text(check.findings[f], FindingsTable::Column(c)));
                }
            }
            table.finish();
        },
        rowsPerSheet);
}
