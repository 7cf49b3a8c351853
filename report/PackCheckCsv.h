#pragma once

#include "check/PackCheck.h"

#include <QByteArray>

// The findings of a check of the pack file as separated values for a spreadsheet, as the
// reconciliation's file: UTF-8 with a byte-order mark, ";" between fields, lines ending in CR LF;
// the header lines and the counts, then the findings.
namespace PackCheckCsv {

QByteArray bytes(const PackCheck& check);

} // namespace PackCheckCsv
