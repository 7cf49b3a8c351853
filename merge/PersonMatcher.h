#pragma once

#include "merge/PersonFields.h"
#include "merge/Reconciliation.h"

class Database;
class Dialogs;
class LineWriter;
class WorkLog;
struct MergeCounts;

// Finds the person of an outgoing record among the persons of the current draft pack, or
// creates one, and leaves that person current in persons. A created person goes to the
// LineWriter as soon as its row is complete, before the list reads it: its month rows are the
// writer's.
class PersonMatcher
{
public:
    PersonMatcher(Database& database, LineWriter& writer, WorkLog& log, Dialogs& dialogs);
    // Where the records found and created are counted; nowhere when none is given.
    void setCounts(MergeCounts* counts) { m_counts = counts; }

    // Logs the record, finds or creates the person; how it was found.
    Reconciliation::Found handleRecord(PersonFields fields);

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
    MergeCounts* m_counts = nullptr;
    Reconciliation::Found m_found = Reconciliation::Found::ByNumber; // by the last search
};
