/*
 * Stores each line, hands it to the sink, then signals it.
 */
#include "core/WorkLog.h"

void WorkLog::addLine(const QString& line)
{
    m_lines.append(line);
    if (m_sink)
        m_sink->write(line);
    emit lineAdded(line);
}

void WorkLog::flush()
{
    if (m_sink)
        m_sink->flush();
}
