#pragma once

class Connection;

// One transaction on the connection: the writes between its start and commit() are kept
// together, or none of them is. The commit is durable whatever the connection's own setting
// (synchronous full from its start to its end), so a power cut during it cannot damage the file.
// Left without commit() or rollback(), as when a failure passes through, it rolls back quietly.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // A Failure when the engine could not roll back; the engine's journal still restores the
    // file when it is next opened.
    void rollback();

private:
    void restoreSafetyLevel();

    Connection& m_connection;
    bool m_open = true;
};
