#pragma once

#include "core/ExperienceMode.h"

#include <QtGlobal>

#include <functional>

class Database;
class Dialogs;
class PackFile;
class WalkObserver;
class WorkLog;

// The walk of a pack file's records into the current draft pack: the person of each outgoing
// record found or created (PersonMatcher), its month and experience lines written to that
// person (LineWriter), every step logged and told to an observer (merge/WalkObserver.h), which
// counts it or records it for the reconciliation. It holds no transaction of its own: the
// caller keeps one around it, so that a failure, raised as it comes, undoes all the walk wrote.
class PackWalk
{
public:
    // Bytes of the pack file read so far, and its size.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    PackWalk(Database& database, PackFile& packFile, WorkLog& log, Dialogs& dialogs,
             WalkObserver& observer, int monthsToKeep, ExperienceMode experienceMode);

    // Walks the file from its third line, where the checks of its header and payer line left
    // it, to its end. Progress is reported as the walk starts, every few hundred lines and at
    // its end.
    void run(const Progress& progress);

private:
    Database& m_db;
    PackFile& m_packFile;
    WorkLog& m_log;
    Dialogs& m_dialogs;
    WalkObserver& m_observer;
    int m_monthsToKeep;
    ExperienceMode m_experienceMode;
};
