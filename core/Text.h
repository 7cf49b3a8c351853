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

} // namespace Text
