#pragma once

#include <QString>
#include <QStringView>

namespace Text {

// Trimming as the tool uses it to test a value: every character up to U+0020 (blanks and
// control characters) goes at both ends. Values themselves are always stored as read.
inline QStringView trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The text with each of its line breaks as one line feed: CR LF, LF CR, a lone CR and a lone LF
// alike, as the messages of the merge mix them. A message box or a terminal shows each as one
// break; the work log keeps its lines as they are.
inline QString withLineFeeds(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            shown += c;
            continue;
        }
        shown += u'\n';
        const QChar pair = c == u'\r' ? u'\n' : u'\r';
        if (i + 1 < text.size() && text[i + 1] == pair)
            ++i;
    }
    return shown;
}

// A count with its noun in the Russian form that the number takes: one (1, 21, 101 …), few (2 to
// 4, 22 …) or many (0, 5 to 20, 25 …): "1 сотрудник", "2 сотрудника", "5 сотрудников".
inline QString counted(qint64 n, const QString& one, const QString& few, const QString& many)
{
    const qint64 last = (n < 0 ? -n : n) % 100;
    const QString& noun = last / 10 == 1   ? many
        : last % 10 == 1                   ? one
        : last % 10 >= 2 && last % 10 <= 4 ? few
                                           : many;
    return QString::number(n) + u' ' + noun;
}

} // namespace Text
