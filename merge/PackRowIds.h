#pragma once

#include "pack/MonthAmounts.h"

#include <QList>
#include <QVarLengthArray>

#include <functional>
#include <memory>

class Connection;

// The walk's account of the month rows and experience periods of the current draft pack's
// persons, by person (and month), and, when asked for, of their amounts. Without triggers on the
// three tables that the merge writes, the ids and amounts are read with one query each when a
// merge starts and kept in step with every row the merge inserts, deletes or writes: the merge
// addresses rows by these ids instead of searching the two tables by person, which the outside
// program need not have indexed (each month line would scan a whole table). A trigger may add,
// move or delete rows and change amounts behind the merge's back, so with one nothing is kept:
// the rows are looked up in the tables at each line, a new person's rows are added at once, and
// the amounts are read from the rows. Which of the two is decided once, by read; the line writer
// and the reconciliation's recorder only use what it gives.
class PackRowIds
{
public:
    // Reads what is kept of the rows of the persons of the pack packageId: their ids, and with
    // amounts their amounts in the same pass; or, when a trigger is on third_pu,
    // third_pu_payments or third_pu_experience, nothing, to look the rows up at each line.
    static std::unique_ptr<PackRowIds> read(Connection& connection, qlonglong packageId,
                                            bool amounts);
    virtual ~PackRowIds() = default;

    // The rows of third_pu_payments that "third_pu_id = person and month = month" selects, with
    // both values bound as integers, as the engine compares them. Months run from 1 to 12.
    // Mostly one row; more where the outside program keeps several. Valid until the next call.
    using Rows = QVarLengthArray<qlonglong, 1>;
    virtual const Rows& payments(qlonglong person, int month) = 0;
    virtual void addPayment(qlonglong person, int month, qlonglong row) = 0;
    // The rows of third_pu_experience that "third_pu_id = person" selects; taken, they are gone
    // from here, as the caller deletes them.
    virtual QList<qlonglong> takeExperience(qlonglong person) = 0;
    virtual void addExperience(qlonglong person, qlonglong row) = 0;

    // A person that the merge has just created and its twelve month rows, which addMonth adds
    // (empty, or with what its record's lines left of the month): where rows are looked up, at
    // once, so that a trigger sees them come with the person, before anything else of the merge;
    // where they are kept, when its record ends (newPersonEnded), each in one statement instead of
    // an insert and an update, and its lines are held until then (holdsLinesOf).
    using AddMonth = std::function<void(int month)>;
    virtual void newPersonStarted(qlonglong id, const AddMonth& addMonth) = 0;
    virtual bool holdsLinesOf(qlonglong id) const = 0;
    virtual void newPersonEnded(qlonglong id, const AddMonth& addMonth) = 0;

    // The amounts, for a walk that read them (read with amounts). The draft pack's month totals
    // before the walk.
    virtual MonthAmounts totalsBefore() = 0;
    // A person's month as its (first) row holds it now, before a line writes it: zero where it
    // has none (the first, where the outside program keeps several, as the merge's updates write
    // them all alike).
    virtual Amounts amountsOf(qlonglong person, int month) = 0;
    // What a line left of a person's month, as its record's next line or a later record of the
    // person finds it.
    virtual void noteWritten(qlonglong person, int month, const Amounts& amounts) = 0;
    // A person's month as its record's lines left it, written: where a trigger may have changed
    // it or ignored it, as the row holds it.
    virtual Amounts amountsAfter(qlonglong person, int month, const Amounts& written) = 0;
    // The draft pack's month totals after the walk, which moved them by moved by its own
    // account: those before moved so where the walk knows every month row it wrote, before and
    // after (rows kept, no person with several rows of one month); otherwise the rows summed
    // again, still inside the transaction.
    virtual MonthAmounts totalsAfter(const MonthAmounts& moved) = 0;

    // The draft pack's month totals as the file holds them now: the rows that the ids are read
    // from, summed in one pass over them.
    static MonthAmounts readTotals(Connection& connection, qlonglong packageId);
};
