#pragma once

#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <array>
#include <vector>

class Connection;

// The month rows and experience periods of the current draft pack's persons: their row ids by
// person (and month), read with one query each when a merge starts and kept in step with every
// row the merge inserts or deletes. The merge addresses rows by these ids instead of searching
// the two tables by person, which the outside program need not have indexed: without that, each
// month line would scan a whole table.
class PackRowIds
{
public:
    // Reads the ids of the rows that belong to the persons of the pack packageId.
    PackRowIds(Connection& connection, qlonglong packageId);

    // The rows of third_pu_payments that "third_pu_id = person and month = month" selects, with
    // both values bound as integers, as the engine compares them. Months run from 1 to 12.
    // Mostly one row; more where the outside program keeps several.
    using Rows = QVarLengthArray<qlonglong, 1>;
    const Rows& payments(qlonglong person, int month);
    void addPayment(qlonglong person, int month, qlonglong row);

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

    std::vector<Person> m_persons;
    QHash<qlonglong, qsizetype> m_index; // person id -> place in m_persons
    qlonglong m_lastId = 0;
    qsizetype m_last = -1;
};
