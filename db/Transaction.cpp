#include "db/Transaction.h"

#include "core/Failure.h"
#include "db/Connection.h"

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
    // The commit writes the transaction's pages into the file: into another content (a file
    // copied over this one) they would make a damaged database of both.
    requireUnchanged();
    m_committing = true;
    m_connection.execute(QStringLiteral("commit"));
    m_open = false;
    restoreSafetyLevel(true);
}

void Transaction::requireUnchanged() const
{
    if (m_connection.changedByOthers())
        throw FileChangedFailure(QStringLiteral("Файл базы данных %1 изменен другой программой")
                                     .arg(m_connection.file()));
}

bool Transaction::changedByOthers() const
{
    // A file deleted or replaced by another is told as that (requireFileInPlace).
    return !m_committing && !m_connection.fileMoved() && m_connection.changedByOthers();
}

void Transaction::rollback()
{
    m_open = false;
    // Before the commit the file holds nothing of the transaction, so a change of it is another
    // program's; a commit cut short (a full disk) has written it, and the engine's rollback
    // writes it back.
    const bool fileIsOurs = m_committing || !m_connection.changedByOthers();
    // A failed write may have made the engine roll back already (a full disk, for one). Before
    // the commit the rollback writes nothing into the file, only into its journal.
    if (m_connection.inTransaction())
        m_connection.execute(QStringLiteral("rollback"));
    restoreSafetyLevel(fileIsOurs);
}

void Transaction::restoreSafetyLevel(bool fileIsOurs)
{
    // Outside a merge the connection keeps its own setting.
    m_connection.execute(QStringLiteral("pragma synchronous = off"));
    // What the commit or the rollback wrote is the connection's own; what another program
    // wrote stays a change, which the next operation finds and opens the file anew for.
    if (fileIsOurs)
        m_connection.noteFileState();
}
