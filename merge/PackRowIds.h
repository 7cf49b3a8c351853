#pragma once

#include "pack/MonthAmounts.h"

#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <array>
#include <functional>
#include <vector>

class Connection;

// The month rows and experience periods of the current draft pack's persons, by person (and
// month). Without triggers on the three tables the merge writes, their ids are read with one
// query each when a merge starts and kept in step with every row the merge inserts or deletes:
// the merge addresses rows by these ids instead of searching the two tables by person, which
// the outside program need not have indexed (each month line would scan a whole table).
// A trigger may add, move or delete rows behind the merge's back, so with one the rows are
// looked up in the tables at each line instead.
class PackRowIds
{
public:
    // A month row of the pack's persons with its amounts, as the ids are read, with the
    // person's place (see place()).
    using AmountsRead
        = std::function<void(qlonglong person, qsizetype place, int month, const Amounts& amounts)>;

    // Reads the ids of the rows that belong to the persons of the pack packageId, or, when a
    // trigger is on third_pu, third_pu_payments or third_pu_experience, nothing yet. With
    // amountsRead, the amounts of the month rows too, in the same pass, handed to it row by row.
    PackRowIds(Connection& connection, qlonglong packageId, const AmountsRead& amountsRead = {});

    // Whether a trigger is on one of the tables, so that rows are looked up at each line.
    bool looksUp() const { return m_lookUp; }

    // The rows of third_pu_payments that "third_pu_id = person and month = month" selects, with
    // both values bound as integers, as the engine compares them. Months run from 1 to 12.
    // Mostly one row; more where the outside program keeps several. Valid until the next call.
    using Rows = QVarLengthArray<qlonglong, 1>;
    const Rows& payments(qlonglong person, int month);
    void addPayment(qlonglong person, int month, qlonglong row);

    // The draft pack's month totals as the file holds them now: the rows that the ids are read
    // from, summed in one pass over them.
    static MonthAmounts readTotals(Connection& connection, qlonglong packageId);

    // The person's place among those whose rows are kept here: 0, 1, ... in the order the rows
    // first named them, a person added by the merge taking the next one. For whoever keeps
    // something of each person beside the ids, in a list by place instead of a second search by
    // id. Only without a trigger, when the rows are kept.
    qsizetype place(qlonglong id)
    {
        person(id);
        return m_last;
    }

    // The rows of third_pu_experience that "third_pu_id = person" selects; taken, they are gone
    // from here, as the caller deletes them.
    QList<qlonglong> takeExperience(qlonglong person);
    void addExperience(qlonglong person, qlonglong row);

private:
    // Everything of one person in one place, so that the lines of a record, which come one
    // after another, look the person up once.
    struct Person {
        std::array<Rows, 12> months;
        QList<qlonglong> experience;
    };
    Person& person(qlonglong id);

    Connection& m_connection;
    bool m_lookUp; // a trigger is on one of the tables: rows are looked up at each line
    Rows m_found;  // the rows looked up last
    std::vector<Person> m_persons;
    QHash<qlonglong, qsizetype> m_index; // person id -> place in m_persons
    qlonglong m_lastId = 0;
    qsizetype m_last = -1;
};
