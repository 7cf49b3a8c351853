#pragma once

#include "report/Reconciliation.h"
#include "report/WorkbookLimits.h"

#include <QString>

// The reconciliation as an Excel workbook, written by libxlsxwriter: a sheet «Итоги» headed by
// what the reconciliation is of (Reconciliation::headerLines) with the month totals under it,
// then «Сотрудники», «Изменения по месяцам» and «Нет в файле пачки». Amounts are numbers shown
// with digit groups and two decimals (the format #,##0.00, which a spreadsheet shows with the
// user's own separators), categories and month ranges are texts; each table's header row is
// frozen and filters, its columns as wide as their texts. A table with more rows than a sheet
// holds goes on over «Изменения по месяцам (2)», «Изменения по месяцам (3)» …, and a text longer
// than a cell holds is cut with a mark (report/WorkbookLimits.h). The tables are those of the
// window (report/ReconciliationTables.h).
namespace ReconciliationWorkbook {

// The version of libxlsxwriter that writes the workbooks ("1.1.4").
QString libraryVersion();

// The name of the workbook's file in the folder it is written to.
inline constexpr char FileName[] = "workbook.xlsx";

// Writes the workbook as the file FileName in folder, an existing folder of the writer's own,
// which takes the library's temporary files too (the library opens files by narrow paths, which
// on Windows may not name every folder). What it came to: the library's words for what failed, or
// the tables continued and the texts cut. A sheet holds rowsPerSheet rows at most: Excel's limit,
// lower only for a test.
Workbook::Written writeInto(const QString& folder, const Reconciliation& reconciliation,
                            int rowsPerSheet = Workbook::SheetRows);

} // namespace ReconciliationWorkbook
