#pragma once

#include "core/WorkLog.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <functional>

// The work log on the command's output. While the merge's writes can still be undone, a line
// that cannot be written (the reader of a pipe went away, the disk is full) is a failure like
// any other: raised into the operation that added the line, it breaks the merge off and its
// writes are undone. Once the lines are flushed before the commit, a failed line can undo
// nothing: it becomes a warning, and the merge ends as it ends. Lines after a failed one are
// dropped.
class LogOutput : public WorkLogSink
{
public:
    // beforeLine runs before each line, so that a progress line can make way.
    LogOutput(std::FILE* stream, std::function<void()> beforeLine);

    // The buffer that a stream which is no terminal is given for the log.
    static constexpr size_t BufferSize = size_t(1) << 16;

    void write(const QString& line) override;
    void flush() override;

    // At the end of the run: the lines still buffered go out, and a failure is a warning.
    void close();

    // The output problem that was not raised as a failure; empty when there was none.
    QString warning() const { return m_raised ? QString() : m_problem; }

private:
    void failed();
    void raise();

    std::FILE* m_stream;
    std::function<void()> m_beforeLine;
    QString m_problem;
    QElapsedTimer m_sinceFlush; // so that a reader of the file (tail -f) follows the merge
    bool m_flushed = false;
    bool m_raised = false;
};
