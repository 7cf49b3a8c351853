#pragma once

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

} // namespace Text
