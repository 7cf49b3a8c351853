#pragma once

#include "pack/PersonFields.h"

class Database;
class Dialogs;
class LineWriter;
class WalkObserver;
class WorkLog;

// Finds the person of an outgoing record among the persons of the current draft pack, as
// PersonSearch decides, searching the list of persons itself, or creates one, and leaves that
// person current in persons. A created person goes to the LineWriter as soon as its row is
// complete, before the list reads it: its month rows are the writer's.
class PersonMatcher
{
public:
    // How each record's person was found is told to observer, as soon as it is known.
    PersonMatcher(Database& database, LineWriter& writer, WorkLog& log, Dialogs& dialogs,
                  WalkObserver& observer);

    // Logs the record and each step of its search (merge/PersonSearch.h), finds or creates the
    // person, and tells the observer whom and how; its id.
    qlonglong handleRecord(const PersonFields& fields);
    qlonglong createPerson(const PersonFields& fields);

private:
    Database& m_db;
    LineWriter& m_writer;
    WorkLog& m_log;
    Dialogs& m_dialogs;
    WalkObserver& m_observer;
    int m_idColumn;
};
