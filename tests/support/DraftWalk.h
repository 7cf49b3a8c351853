#pragma once

#include "core/Dialogs.h"
#include "core/ExperienceMode.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "pack/PackFile.h"
#include "support/ScriptedDialogs.h"

#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class WalkObserver;

// The walk of a pack file into draft pack 1 of the demo database as the merge walks it, without
// the session, for the tests of what listens to a walk: the database (changed by sql) and the
// pack file in a folder of their own, the database connected and its lists loaded, the pack file
// read past its header and payer line; the walk run inside a transaction and kept, its events
// told to an observer; the rows read back through the walk's own connection.
class DraftWalk
{
public:
    explicit DraftWalk(const QStringList& lines, const QString& sql = QString());

    QString db;       // the database, in the system's separators
    QString packPath; // the pack file, in the system's separators
    ScriptedDialogs dialogs;
    WorkLog log;
    Database database;
    PackFile packFile;

    // Walks the pack, keeping months 1 to keep, a question about a person found by name, when
    // one is expected, answered with confirmation; then commits what it wrote.
    void walk(WalkObserver& observer, int keep, std::optional<Answer> confirmation = std::nullopt,
              ExperienceMode mode = ExperienceMode::Replace);

    // The rows of a query, each its columns joined by "|", NULL for none.
    QStringList rows(const QString& sql);

private:
    QTemporaryDir m_dir;
};
