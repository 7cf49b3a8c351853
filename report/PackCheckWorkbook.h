#pragma once

#include "check/PackCheck.h"
#include "report/WorkbookLimits.h"

#include <QString>

// The findings of a check of the pack file as an Excel workbook: one sheet «Проверка», headed by
// what the check is of (PackCheck::headerLines) and its counts, with the findings under it, the
// header row frozen and filtering, the lines as numbers; findings past what the sheet holds go on
// over «Проверка (2)», «Проверка (3)» …
namespace PackCheckWorkbook {

// The name of the workbook's file in the folder it is written to.
inline constexpr char FileName[] = "check.xlsx";

// Writes the workbook as the file FileName in folder, an existing folder of the writer's own.
// What it came to, as ReconciliationWorkbook::writeInto tells it; a sheet holds rowsPerSheet rows
// at most.
Workbook::Written writeInto(const QString& folder, const PackCheck& check,
                            int rowsPerSheet = Workbook::SheetRows);

} // namespace PackCheckWorkbook
