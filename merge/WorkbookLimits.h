#pragma once

#include <QString>

// What the writing of one of the tool's workbooks came to: the session words it for the user,
// who must never take a workbook cut short for a whole one.
namespace Workbook {

struct Written {
    // The library's words for what failed, with the sheet and cell where it came; empty when the
    // workbook was written.
    QString failure;

    static Written failed(const QString& failure)
    {
        Written written;
        written.failure = failure;
        return written;
    }
};

} // namespace Workbook
