/*
 * Runs the pack walk directly on a database and a pack file it has opened itself. The constructor
 * creates both files, connects, loads the organizations and opens the pack; walk then reads the
 * pack from its start inside a transaction, and rows queries the same connection.
 */
#include "support/DraftWalk.h"

#include "core/Platform.h"
#include "db/Transaction.h"
#include "merge/PackWalk.h"
#include "demo/Fixtures.h"

#include <QDir>

DraftWalk::DraftWalk(const QStringList& lines, const QString& sql)
{
    db = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("data.db")));
    packPath = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("pack.txt")));
    Fixtures::createDatabase(db);
    if (!sql.isEmpty())
        Fixtures::runSql(db, sql);
    Fixtures::writePack(packPath, lines);
    database.connection.setFile(db);
    database.connection.connect();
    database.organizations.open();
    packFile.assign(packPath, PackFile::codePageFor(packPath, Platform::ansiCodePage()));
    packFile.open();
}

void DraftWalk::walk(WalkObserver& observer, int keep, std::optional<Answer> confirmation,
                     ExperienceMode mode)
{
    if (confirmation)
        dialogs.expectConfirmation(*confirmation);
    // The header and the payer line, which the merge's checks read before the walk.
    packFile.rewind();
    // Two lines are skipped however far an earlier walk had read, since rewind has put the file
    // back at its start.
    packFile.readLine();
    packFile.readLine();
    Transaction transaction(database.connection);
    PackWalk(database, packFile, log, dialogs, observer, keep, mode).run([](qint64, qint64) {});
    // An exception from run leaves before this line, so what the walk wrote is not committed.
    transaction.commit();
}

QStringList DraftWalk::rows(const QString& sql)
{
    Statement query(database.connection, sql);
    QStringList result;
    while (query.step()) {
        QStringList cells;
        for (int c = 0; c < query.columnCount(); ++c) {
            const QVariant value = query.value(c);
            cells.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        result.append(cells.join(u'|'));
    }
    return result;
}
