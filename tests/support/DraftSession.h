#pragma once

#include "core/ExperienceMode.h"
#include "core/Outcome.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A session as the tests of whole merges need it: the demo database (changed by sql, in the
// schema asked for) and a pack file, in a folder of their own or the one given, both chosen as
// the user chooses them; the merge run with its questions answered; the rows read back through
// the session's own connection, which holds the file for itself.
class DraftSession
{
public:
    explicit DraftSession(const QStringList& lines, const QString& sql = QString(),
                          Fixtures::Schema schema = Fixtures::Schema::Bare,
                          const QString& folder = QString());

    QString db;       // the database, in the system's separators
    QString packPath; // the pack file, in the system's separators
    ScriptedDialogs dialogs;
    MergeSession session{dialogs};

    // Merges, keeping months 1 to keep: with none kept, the months warning is answered Yes; a
    // question about a person found by name, when one is expected, with confirmation.
    Outcome merge(int keep, ExperienceMode mode = ExperienceMode::Replace, bool trial = false,
                  std::optional<Answer> confirmation = std::nullopt);
    // Another content for the chosen pack file, as another program would write it between two
    // merges. Windows lets a writer in only once the file is let go here; the next merge opens
    // it again.
    void rewritePack(const QStringList& lines);

    // The rows of a query, each its columns joined by "|", NULL for none.
    QStringList rows(const QString& sql);
    // The first of them, or nothing.
    QString one(const QString& sql);
    // Every row of the tables named, by id; by default the three that a merge writes.
    QStringList allRows(const QStringList& tables = {"third_pu", "third_pu_payments",
                                                     "third_pu_experience"});

private:
    std::unique_ptr<QTemporaryDir> m_dir; // when no folder was given
};
