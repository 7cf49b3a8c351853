#pragma once

#include "merge/PersonFields.h"
#include "merge/Reconciliation.h"

class Database;
class Dialogs;
class LineWriter;
class WalkObserver;
class WorkLog;

// Finds the person of an outgoing record among the persons of the current draft pack, or
// creates one, and leaves that person current in persons. A created person goes to the
// LineWriter as soon as its row is complete, before the list reads it: its month rows are the
// writer's.
class PersonMatcher
{
public:
    // How each record's person was found is told to observer, as soon as it is known.
    PersonMatcher(Database& database, LineWriter& writer, WorkLog& log, Dialogs& dialogs,
                  WalkObserver& observer);

    // Logs the record, finds or creates the person.
    void handleRecord(PersonFields fields);

    bool findPerson(PersonFields& fields);
    qlonglong createPerson(const PersonFields& fields);
    bool namesAgree(const PersonFields& fields) const;
    bool searchByName(const PersonFields& fields);

    // Cyrillic look-alikes (capital or small) of А В С Е Н К М О Р Т Х У become Latin capitals.
    static QString latinizeNumber(const QString& number);

private:
    bool searchByNumber(const PersonFields& fields);

    Database& m_db;
    LineWriter& m_writer;
    WorkLog& m_log;
    Dialogs& m_dialogs;
    WalkObserver& m_observer;
};
