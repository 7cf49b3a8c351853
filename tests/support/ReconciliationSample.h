#pragma once

#include "report/Reconciliation.h"

// A reconciliation of every kind of row, with texts that a file must quote: a record found by
// number with changed months, one created, one skipped, a person of the draft that no record
// named, and totals that are sums of binary fractions.
Reconciliation sample();
