#pragma once

#include <QString>

// The yardstick for the command: the same merge written as plainly as it can be, straight on
// the engine's C interface. The statements the command runs, prepared once, rows addressed by
// id, one transaction made durable at its commit; persons found by number alone; no backup, no
// log, no checks. What the command costs above it is the price of everything else it does.
namespace PlainMerge {

// How a new person's twelve month rows are written: added empty, then each month line updates
// its row (the command's way); or added once, at the end of the person's record, with the
// values of its month lines.
enum class NewMonths { AddThenUpdate, AddWithValues };

// Merges the pack file into the draft pack 1 of the database; returns the seconds it took,
// from opening the database to the end of the commit.
double run(const QString& database, const QString& pack, int monthsToKeep, bool addExperience,
           NewMonths newMonths = NewMonths::AddThenUpdate);

} // namespace PlainMerge
