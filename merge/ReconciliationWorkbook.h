#pragma once

#include "merge/Reconciliation.h"
#include "merge/WorkbookLimits.h"

#include <QString>

// The reconciliation as an Excel workbook, written by libxlsxwriter: a sheet «Итоги» headed by
// what the reconciliation is of (Reconciliation::headerLines) with the month totals under it,
// then «Сотрудники», «Изменения по месяцам» and «Нет в файле пачки». Amounts are numbers shown
// with digit groups and two decimals (the format #,##0.00, which a spreadsheet shows with the
// user's own separators), categories and month ranges are texts; each table's header row is
// frozen and filters, its columns as wide as their texts. The tables are those of the window
// (merge/ReconciliationTables.h).
namespace ReconciliationWorkbook {

// The version of libxlsxwriter that writes the workbooks ("1.1.4").
QString libraryVersion();

// The name of the workbook's file in the folder it is written to.
inline constexpr char FileName[] = "workbook.xlsx";

// Writes the workbook as the file FileName in folder, an existing folder of the writer's own,
// which takes the library's temporary files too (the library opens files by narrow paths, which
// on Windows may not name every folder). What it came to: empty when written; otherwise the
// library's words for what failed.
Workbook::Written writeInto(const QString& folder, const Reconciliation& reconciliation);

} // namespace ReconciliationWorkbook
