#pragma once

#include "report/Reconciliation.h"

#include <QByteArray>

// The reconciliation as one file for a spreadsheet as a Russian Excel opens it: UTF-8 with the
// byte-order mark, fields divided by ";", decimal commas, lines ending in CR LF; headed by
// Reconciliation::headerLines, then the tables of report/ReconciliationTables.h one under the
// other: «Итоги по месяцам», «Сотрудники», «Изменения по месяцам» and the draft's persons that
// the pack file does not name.
namespace ReconciliationCsv {

QByteArray bytes(const Reconciliation& reconciliation);

} // namespace ReconciliationCsv
