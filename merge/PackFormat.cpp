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

Fields::Fields(QStringView line)
    : m_line(line)
{
    // A plain loop: lines are short and fields are many, so a call into the library per sign
    // costs more than the scan.
    const char16_t* text = line.utf16();
    for (qsizetype i = 0, n = line.size(); i < n; ++i) {
        if (text[i] == u'=')
            m_signs.append(i);
    }
}

QStringView Fields::view(int k) const
{
    // Field k ends at sign k and starts after sign k-1.
    if (k < 1 || k > m_signs.size())
        return QStringView();
    const qsizetype begin = k == 1 ? 0 : m_signs[k - 2] + 1;
    return m_line.mid(begin, m_signs[k - 1] - begin);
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

} // namespace PackFormat
