#pragma once

#include "pack/PackFile.h"
#include "pack/PackFormat.h"

#include <QString>

// One walk of the file as the merge makes it; returns a sum over the fields read, so that
// nothing is left out by the optimiser. Without splitting, only the lines are read.
inline qint64 readAsTheMerge(PackFile& pack, bool split)
{
    qint64 sum = 0;
    pack.rewind();
    sum += pack.readLine().size();
    sum += PackFormat::payerNumber(pack.readLine()).size();
    while (!pack.atEnd()) {
        const QString line = pack.readLine();
        if (!split) {
            sum += line.size();
            continue;
        }
        const PackFormat::Fields fields(line);
        switch (PackFormat::kindOf(line)) {
        case PackFormat::LineKind::Person:
            for (int k : {2, 4, 5, 6, 7, 8})
                sum += fields.view(k).size();
            break;
        case PackFormat::LineKind::Month:
            for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 14})
                sum += fields.view(k).size();
            break;
        case PackFormat::LineKind::Experience:
            for (int k : {2, 3, 5})
                sum += fields.view(k).size();
            break;
        case PackFormat::LineKind::Other:
            break;
        }
    }
    return sum;
}
