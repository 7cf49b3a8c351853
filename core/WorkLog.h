#pragma once

#include <QObject>
#include <QStringList>

// The work log: lines are only ever appended, never changed or removed, for the whole run of
// the program. The window's log pane and the command's output follow it through lineAdded.
class WorkLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void addLine(const QString& line);
    void addEmptyLine() { addLine(QString()); }
    const QStringList& lines() const { return m_lines; }

signals:
    void lineAdded(const QString& line);

private:
    QStringList m_lines;
};
