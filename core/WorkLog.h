#pragma once

#include <QObject>
#include <QStringList>

// Where the command writes the log's lines. The log calls it directly, as a plain function, so
// that a failure it raises (a line that cannot be written) reaches the operation that added the
// line as any other failure does; a slot of lineAdded must never raise one.
class WorkLogSink
{
public:
    virtual ~WorkLogSink() = default;

    virtual void write(const QString& line) = 0;
    // Called before an operation makes its writes lasting (a merge's commit): by its return
    // every line so far has reached the user, or it raises a Failure and the writes are undone.
    virtual void flush() = 0;
};

// The work log: lines are only ever appended, never changed or removed, for the whole run of
// the program. The window's log pane follows it through lineAdded, the command's output through
// its sink.
class WorkLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void addLine(const QString& line);
    void addEmptyLine() { addLine(QString()); }
    const QStringList& lines() const { return m_lines; }

    // The sink is not owned; nullptr for none.
    void setSink(WorkLogSink* sink) { m_sink = sink; }
    // See WorkLogSink::flush; nothing without a sink.
    void flush();

signals:
    void lineAdded(const QString& line);

private:
    QStringList m_lines;
    WorkLogSink* m_sink = nullptr;
};
