#include "db/Transaction.h"

#include "db/Connection.h"

#include "core/Failure.h"

namespace {
// With the file locked for itself the engine never looks at the path again, so a file that
// was deleted or replaced meanwhile would take the writes unseen and lose them with its last
// handle: the merge stops instead, before its first write and again before its commit.
void requireFileInPlace(const Connection& connection)
{
    if (connection.fileMoved())
        throw Failure(QStringLiteral("Файл базы данных %1 удален или заменен другим файлом")
                          .arg(connection.file()));
}

// Nothing is written from pages read before another program wrote the file: they would mix two
// states of it.
void requireFileAsNoted(const Connection& connection)
{
    if (connection.changedByOthers())
        throw Failure(QStringLiteral("Файл базы данных %1 изменен другой программой после того, "
                                     "как был открыт; выберите его снова")
                          .arg(connection.file()));
}
} // namespace

Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
    requireFileInPlace(m_connection);
    requireFileAsNoted(m_connection);
    // The engine takes the safety level only outside a transaction.
    m_connection.execute(QStringLiteral("pragma synchronous = full"));
    m_connection.execute(QStringLiteral("begin"));
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        rollback();
    } catch (...) {
        // Nothing more can be done here; the journal restores the file at its next opening.
    }
}

void Transaction::commit()
{
    requireFileInPlace(m_connection);
    m_connection.execute(QStringLiteral("commit"));
    m_open = false;
    restoreSafetyLevel();
}

void Transaction::rollback()
{
    m_open = false;
    // A failed write may have made the engine roll back already (a full disk, for one).
    if (m_connection.inTransaction())
        m_connection.execute(QStringLiteral("rollback"));
    restoreSafetyLevel();
}

void Transaction::restoreSafetyLevel()
{
    // Outside a merge the connection keeps its own setting.
    m_connection.execute(QStringLiteral("pragma synchronous = off"));
    // What the commit or the rollback wrote is the connection's own.
    m_connection.noteFileState();
}
