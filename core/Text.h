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

// The UTF-8 of text as QString::toUtf8 gives it (a surrogate without its pair as "?"), written
// at out, which has room for 3 * text.size() bytes; returns the end of what is written. For the
// texts written by the hundred thousand (the work log, the report), without a QByteArray each.
inline char* writeUtf8(char* out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(u, text[++i].unicode());
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    return out;
}

} // namespace Text
