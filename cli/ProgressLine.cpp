#include "cli/ProgressLine.h"

#include "cli/Console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr qint64 DrawEveryMs = 200;
#ifndef _WIN32
// Back to the line's start and erase it.
constexpr char EraseLine[] = "\r\033[K";
#endif

// 0:07, 12:34 or 1:02:03.
QString duration(qint64 seconds)
{
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString tail = QStringLiteral("%1").arg(s, 2, 10, QChar(u'0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(tail);
    return QStringLiteral("%1:%2").arg(m).arg(tail);
}

void draw(std::FILE* terminal, const QString& text)
{
    Console::write(terminal, text);
    std::fflush(terminal);
}

} // namespace

ProgressLine::ProgressLine(std::FILE* terminal, bool enabled)
    : m_terminal(terminal)
    , m_enabled(enabled)
{ }

ProgressLine::~ProgressLine()
{
    clear();
}

QString ProgressLine::format(qint64 done, qint64 total, qint64 records, double seconds)
{
    const qint64 percent = total > 0 ? std::clamp<qint64>(done * 100 / total, 0, 100) : 100;
    const qint64 rate = seconds > 0 ? std::llround(double(records) / seconds) : 0;
    // The time left follows the share of the file read so far; before any of it there is none.
    QString left = QStringLiteral("—");
    if (done >= total)
        left = duration(0);
    else if (done > 0 && seconds > 0)
        left = duration(std::llround(seconds * double(total - done) / double(done)));
    return QStringLiteral("Прочитано %1%, записей %2, %3 в секунду, осталось %4")
        .arg(percent)
        .arg(records)
        .arg(rate)
        .arg(left);
}

void ProgressLine::update(qint64 done, qint64 total, qint64 records)
{
    if (!m_enabled)
        return;
    if (!m_clock.isValid())
        m_clock.start();
    if (m_visible && done < total && m_lastDraw.elapsed() < DrawEveryMs)
        return;
    const QString line = format(done, total, records, double(m_clock.elapsed()) / 1000.0);
#ifdef _WIN32
    // A Windows console reads escape sequences only when asked to, and not before Windows 10:
    // the line goes back to its start and blanks cover what is left of a longer one.
    draw(m_terminal, u'\r' + line + QString(std::max<qsizetype>(0, m_width - line.size()), u' '));
    m_width = line.size();
#else
    draw(m_terminal, QString::fromLatin1(EraseLine) + line);
#endif
    m_visible = true;
    m_lastDraw.start();
}

void ProgressLine::clear()
{
    if (!m_visible)
        return;
#ifdef _WIN32
    draw(m_terminal, u'\r' + QString(m_width, u' ') + u'\r');
    m_width = 0;
#else
    draw(m_terminal, QString::fromLatin1(EraseLine));
#endif
    m_visible = false;
}
