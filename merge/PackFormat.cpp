#include "merge/PackFormat.h"

namespace PackFormat {

LineKind kindOf(QStringView line)
{
    if (line.startsWith(PersonKey))
        return LineKind::Person;
    if (line.startsWith(MonthKey))
        return LineKind::Month;
    if (line.startsWith(ExperienceKey))
        return LineKind::Experience;
    return LineKind::Other;
}

QString field(QStringView line, int k)
{
    qsizetype begin = 0;
    for (int i = 1; i < k; ++i) {
        const qsizetype sign = line.indexOf(u'=', begin);
        if (sign < 0)
            return QString();
        begin = sign + 1;
    }
    const qsizetype end = line.indexOf(u'=', begin);
    if (end < 0)
        return QString();
    return line.mid(begin, end - begin).toString();
}

QString payerNumber(QStringView line)
{
    if (line.size() < 7)
        return QString();
    const qsizetype end = line.indexOf(u'=', 6);
    if (end < 0)
        return QString();
    return line.mid(6, end - 6).toString();
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace PackFormat
