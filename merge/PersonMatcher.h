#pragma once

#include "merge/PersonFields.h"

class Database;
class Dialogs;
class PackRowIds;
class WorkLog;
struct MergeCounts;

// Finds the person of an outgoing record among the persons of the current draft pack, or
// creates one (its twelve month rows are added here only when a trigger is on the tables the
// merge writes; otherwise LineWriter adds them with their values at the end of the record),
// and leaves that person current in persons.
class PersonMatcher
{
public:
    PersonMatcher(Database& database, PackRowIds& rows, WorkLog& log, Dialogs& dialogs);
    // Where the records found and created are counted; nowhere when none is given.
    void setCounts(MergeCounts* counts) { m_counts = counts; }

    // Logs the record, finds or creates the person: ExistingPerson or NewPerson.
    PersonState handleRecord(PersonFields fields);

    bool findPerson(PersonFields& fields);
    qlonglong createPerson(const PersonFields& fields);
    bool namesAgree(const PersonFields& fields) const;
    bool searchByName(const PersonFields& fields);

    // Cyrillic look-alikes (capital or small) of А В С Е Н К М О Р Т Х У become Latin capitals.
    static QString latinizeNumber(const QString& number);

private:
    bool searchByNumber(const PersonFields& fields);

    Database& m_db;
    PackRowIds& m_rows;
    WorkLog& m_log;
    Dialogs& m_dialogs;
    MergeCounts* m_counts = nullptr;
};
