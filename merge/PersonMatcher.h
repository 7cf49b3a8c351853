#pragma once

#include "pack/PersonFields.h"

#include <QStringList>
#include <QVariantList>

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

    // The searches of the person list, as columns and the values they must hold: by number and
    // category code, and by name (the middle name only when the record has one).
    struct Search {
        QStringList columns;
        QVariantList values;
    };
    static Search byNumber(const PersonFields& fields);
    static Search byName(const PersonFields& fields);
    // Their columns: by number and category code; by name, with or without the middle name.
    static const QStringList& numberColumns();
    static const QStringList& nameColumns(bool withMiddleName);
    // Whether a person of the list, by the names it holds, is the record's person found by
    // number: the last name exactly, the first letters of the first and middle names (a row
    // without a middle name agrees with any).
    static bool namesAgree(const PersonFields& fields, const QString& lastName,
                           const QString& firstName, const QString& middleName);

    // The question of a person found by name: the record's values, then the found person's.
    static QString confirmationQuestion(const PersonFields& fields, const PersonFields& found);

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
