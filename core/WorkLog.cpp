#include "core/WorkLog.h"

void WorkLog::addLine(const QString& line)
{
    m_lines.append(line);
    emit lineAdded(line);
}
