#pragma once

#include "core/Failure.h"

class Connection;

// Raised when another program wrote the database file while a transaction was open on it (a file
// copied over it in place, say): nothing of the transaction reached the file, and the connection's
// pages are no longer what the file holds.
class FileChangedFailure : public Failure
{
public:
    using Failure::Failure;
};

// One transaction on the connection: the writes between its start and commit() are kept
// together, or none of them is. The commit is durable whatever the connection's own setting
// (synchronous full from its start to its end), so a power cut during it cannot damage the file.
// Until the commit the engine keeps the transaction's pages in memory (the connection never
// spills them), so the file holds nothing of it before then. Left without commit() or
// rollback(), as when a failure passes through, it rolls back quietly.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // A FileChangedFailure, before anything is written, when another program wrote the file
    // since the transaction began; a Failure when the file was deleted or replaced.
    void commit();
    // A FileChangedFailure when another program wrote the file since the transaction began:
    // asked before a trial run is rolled back, whose figures would then be of a file that is
    // no longer there.
    void requireUnchanged() const;
    // Whether another program has written the file in place since the transaction began, before
    // its commit wrote anything into it: a failure met meanwhile (pages that read as damaged, a
    // constraint the mixed rows break) is of that change, not of the database.
    bool changedByOthers() const;
    // A Failure when the engine could not roll back; the engine's journal still restores the
    // file when it is next opened. A file that another program wrote meanwhile is not taken as
    // the connection's own afterwards, so that nothing is written into it from the pages read
    // before.
    void rollback();

private:
    void restoreSafetyLevel(bool fileIsOurs);

    Connection& m_connection;
    bool m_open = true;
    bool m_committing = false; // the commit has begun writing the file
};
