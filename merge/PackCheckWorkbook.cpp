/*
 * Writes the result of a pack check to a one-sheet workbook: header lines, a line of counts, then
 * a table with one row for each finding. The texts are measured first and the column widths
 * applied, then the cells are filled from the top down, the row that the heading returns placing
 * all that follows.
 */
#include "merge/PackCheckWorkbook.h"

#include "merge/WorkbookSheet.h"

QString PackCheckWorkbook::writeInto(const QString& folder, const PackCheck& check)
{
    return Workbook::write(
        folder, FileName, [&](lxw_workbook* workbook, lxw_format* bold, lxw_format* amount) {
            Workbook::Sheet sheet(workbook_add_worksheet(workbook, "Проверка"), amount);
            const QList<std::pair<QString, QString>> header = check.headerLines();
            Workbook::Widths widths(PackCheck::ColumnCount);
            // Only the labels are measured; the values beside them do not count towards a width.
            for (const auto& line : header)
                widths.text(0, line.first);
            for (int c = 0; c < PackCheck::ColumnCount; ++c) {
                widths.text(c, PackCheck::title(PackCheck::Column(c)));
                // The text of a finding is long: its column is as wide as a screen's worth.
                if (c == PackCheck::Text)
                    continue;
                for (int f = 0; f < check.findings.size(); ++f)
                    widths.text(c, check.text(f, PackCheck::Column(c)));
            }
            widths.text(PackCheck::Text, QString(58, u'0'));
            widths.apply(sheet.handle());

            lxw_row_t row = sheet.heading(QStringLiteral("Проверка файла пачки"), header, bold);
            sheet.text(row++, 0, check.countsText(), bold);
            // row is already past the counts, so one row stays empty: counts in row 5 put the
            // titles in row 7.
            const lxw_row_t tableRow = row + 1;
            for (int c = 0; c < PackCheck::ColumnCount; ++c)
                sheet.text(tableRow, lxw_col_t(c), PackCheck::title(PackCheck::Column(c)), bold);
            for (int f = 0; f < check.findings.size(); ++f) {
                const lxw_row_t at = tableRow + 1 + lxw_row_t(f);
                for (int c = 0; c < PackCheck::ColumnCount; ++c) {
                    // A finding whose line is zero or less gets the check's own text here instead
                    // of a number.
                    if (c == PackCheck::Line && check.findings[f].line > 0)
                        sheet.number(at, lxw_col_t(c), check.findings[f].line);
                    else
                        sheet.text(at, lxw_col_t(c), check.text(f, PackCheck::Column(c)));
                }
            }
            // The last argument is the last finding's row: titles in row 7 and three findings give
            // 10, no findings the title row itself.
            sheet.table(tableRow, PackCheck::ColumnCount,
                        tableRow + lxw_row_t(check.findings.size()));
        });
}
