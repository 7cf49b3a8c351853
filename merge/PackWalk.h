#pragma once

#include "core/ExperienceMode.h"

#include <QtGlobal>

#include <functional>

class Database;
class Dialogs;
class PackFile;
class Reconciliation;
class WorkLog;
struct MergeCounts;

// The walk of a pack file's records into the current draft pack: the person of each outgoing
// record found or created (PersonMatcher), its month and experience lines written to that
// person (LineWriter), every step logged and counted. It holds no transaction of its own: the
// caller keeps one around it, so that a failure, raised as it comes, undoes all the walk wrote.
class PackWalk
{
public:
    // Bytes of the pack file read so far, and its size.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    PackWalk(Database& database, PackFile& packFile, WorkLog& log, Dialogs& dialogs,
             int monthsToKeep, ExperienceMode experienceMode, MergeCounts& counts);

    // Where the walk tells what it did for the reconciliation: the draft pack's month totals
    // before and after it, a row for each record, the pack file's totals, and the persons of
    // the draft pack that no record named. Nowhere when none is given.
    void setReconciliation(Reconciliation* reconciliation) { m_reconciliation = reconciliation; }

    // Walks the file from its third line, where the checks of its header and payer line left
    // it, to its end, adding to the counts. Progress is reported as the walk starts, every few
    // hundred lines and at its end.
    void run(const Progress& progress);

private:
    Database& m_db;
    PackFile& m_packFile;
    WorkLog& m_log;
    Dialogs& m_dialogs;
    int m_monthsToKeep;
    ExperienceMode m_experienceMode;
    MergeCounts& m_counts;
    Reconciliation* m_reconciliation = nullptr;
};
