#pragma once

#include "core/Outcome.h"

#include <QString>
#include <QStringList>

#include <exception>

class Dialogs;
class WorkLog;

// Why a file did not open. The first four are what the file system shows of a path before it is
// opened; the others are what an opening met, which the layer that opened the file names.
enum class OpenProblem {
    None,         // nothing known to be wrong
    Missing,      // no file under the name, or a folder of the path missing
    Folder,       // the name is a folder's
    Device,       // a device or a pipe: reading it might never end
    NoAccess,     // the file may not be read
    PathTooLong,  // longer than the reader takes
    Held,         // another program holds the file
    DatabaseHeld, // the outside program holds its database
    NotADatabase, // no database of the outside program
    // Another program wrote the file while it was being opened or copied (a file copied over it
    // in place): what was read of it mixes two states.
    ChangedWhileOpened,
    Interrupted, // the copy stopped by Ctrl+C
    // What a look at a backup found:
    NoDatabase,        // no database at all
    OtherKind,         // a database of another kind: the engine's words on what is missing
    Damaged,           // damaged or cut short: the engine's words on what, when it has any
    Unreadable,        // the engine could not read it: its words
    OtherEncoding,     // its texts in another encoding: the backup's, then the database's
    TheDatabaseItself, // given as its own backup
    StateNotKept,      // the database's state could not be backed up: the backup's name
    Other,             // another failure, told in its own words
};

// A problem met, with what the layer that met it knows besides for its words (the engine's
// words, a name, the encodings), in the order the words take them. Every check that may refuse
// gives one; whyNotOpened alone words it.
struct Problem {
    OpenProblem kind = OpenProblem::None;
    QStringList details;
    explicit operator bool() const { return kind != OpenProblem::None; }
};

// What can be seen of a path without opening it: Missing, Folder, Device, NoAccess or None.
OpenProblem seenOnThePath(const QString& path);

// The line that says why the file at path did not open, as the work log has it after "Не удалось
// открыть файл" and the command's stderr after the same words: "Причина: …". What the file system
// shows of the path comes first (a path too long is told before anything is asked of it); then
// the problem that the opening met; detail is the failure's message for Other and the longest
// path taken for PathTooLong. Empty when met is None and the path shows nothing wrong.
QString whyNotOpened(const QString& path, const Problem& met);
QString whyNotOpened(const QString& path, OpenProblem met = OpenProblem::None,
                     const QString& detail = QString());
// The same for a failure that names no problem known above: what the path shows, or else the
// failure in its own words.
QString whyNotOpened(const QString& path, const std::exception& failure);

// Tells the user that the file at path did not open: the information box that says so, with
// reason (a line of whyNotOpened), then the log lines "Не удалось открыть файл <path>" and
// reason. Stopped, with what the box said.
Outcome tellNotOpened(Dialogs& dialogs, WorkLog& workLog, const QString& path,
                      const QString& reason);
