#pragma once

#include <QList>

#include <algorithm>

// The middle figure of several runs (the upper one of the two middle figures for an even
// count); 0 for none. One slow or one lucky run does not move it.
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}
