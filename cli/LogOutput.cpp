#include "cli/LogOutput.h"

#include "core/Failure.h"
#include "core/Platform.h"
#include "cli/Console.h"

#include <cerrno>
#include <utility>

LogOutput::LogOutput(std::FILE* stream, std::function<void()> beforeLine)
    : m_stream(stream)
    , m_beforeLine(std::move(beforeLine))
{ }

void LogOutput::write(const QString& line)
{
    if (m_beforeLine)
        m_beforeLine();
    if (!m_problem.isEmpty())
        return;
    if (!Console::writeLine(m_stream, line)) {
        failed();
        return;
    }
    // What a block holds is out within about a second.
    if (!m_sinceFlush.isValid()) {
        m_sinceFlush.start();
    } else if (m_sinceFlush.hasExpired(1000)) {
        m_sinceFlush.start();
        if (std::fflush(m_stream) != 0)
            failed();
    }
}

void LogOutput::flush()
{
    if (m_problem.isEmpty() && std::fflush(m_stream) != 0)
        failed();
    // A failed line whose failure was caught on its way: lines are missing all the same.
    if (!m_problem.isEmpty() && !m_flushed)
        raise();
    m_flushed = true;
}

void LogOutput::close()
{
    m_flushed = true;
    flush();
}

void LogOutput::failed()
{
    m_problem = failureText(
        Failure(QStringLiteral("Не удалось вывести журнал работы: ") + Platform::errorText(errno)));
    if (!m_flushed)
        raise();
}

void LogOutput::raise()
{
    m_raised = true;
    throw Failure(m_problem);
}
