#pragma once

#include <QString>

// The command the tests run: the one the build made, or the one that PU3MERGE_CLI names in the
// environment, where the test programs run from a copy of the build (scripts/check/test-windows.sh
// stages them where the user that Wine runs as can read them).
inline QString commandPath()
{
    const QString staged = qEnvironmentVariable("PU3MERGE_CLI");
    return staged.isEmpty() ? QStringLiteral(PU3MERGE_CLI) : staged;
}
