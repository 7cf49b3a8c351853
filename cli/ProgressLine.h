#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// The one line of progress that the command keeps up to date on a terminal during a merge:
// how much of the pack file is read, the person records done, their rate and the time left.
// It is drawn on the command's error stream, and only when that is a terminal.
class ProgressLine
{
public:
    // Drawn on terminal when enabled (the tests read what it draws from a file).
    ProgressLine(std::FILE* terminal, bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool enabled() const { return m_enabled; }

    // done of total bytes of the pack read, records person records done. The clock starts at
    // the first report; the line is redrawn at most a few times a second, and at once when it
    // was taken off or the file is read to its end.
    void update(qint64 done, qint64 total, qint64 records);
    // Takes the line off the terminal, so that other output starts at the line's beginning.
    void clear();

    // The line itself: "Прочитано 42%, записей 1234, 560 в секунду, осталось 0:12".
    static QString format(qint64 done, qint64 total, qint64 records, double seconds);

private:
    std::FILE* m_terminal;
    bool m_enabled;
    bool m_visible = false;
    qsizetype m_width = 0; // of the line drawn last, where it is covered with blanks
    QElapsedTimer m_clock;
    QElapsedTimer m_lastDraw;
};
