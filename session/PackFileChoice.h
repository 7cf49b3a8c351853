#pragma once

#include "core/Dialogs.h"
#include "core/Outcome.h"
#include "core/WorkLog.h"
#include "pack/PackFile.h"

#include <optional>

// The choice of the pack file, in its steps: the file asked for, proposing the one chosen last;
// then the new one opened for reading at its first line, and a name that cannot be opened told
// at once, with why. The session lets go of the former file, stores the path and announces it
// between the two.
class PackFileChoice
{
public:
    PackFileChoice(Dialogs& dialogs, WorkLog& workLog, PackFile& packFile);

    // The file dialog, proposing proposed: the path chosen, or nothing when cancelled.
    std::optional<QString> ask(const QString& proposed) const;
    // Opens the file at path (an empty path leaves none open) and logs the choice; a file that
    // does not open is told, and Stopped.
    Outcome open(const QString& path);

private:
    Dialogs& m_dialogs;
    WorkLog& m_workLog;
    PackFile& m_packFile;
};
