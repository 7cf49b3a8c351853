/*
 * Tallies the events of a merge and turns the totals into the closing lines of its summary.
 * LineWriter reports a month line twice, as read and then as written, and a flag carried from the
 * first call to the second decides which total grows.
 */
#include "merge/MergeCounts.h"

QStringList MergeCounts::summaryLines() const
{
    QStringList lines{
        QStringLiteral(
            "Итого: записей о сотрудниках прочитано %1, из них пропущено не исходящих %2")
            .arg(persons)
            .arg(skipped),
        QStringLiteral("Итого: сотрудников найдено по личному номеру %1 (из них после замены букв"
                       " на латинские %2), найдено по ФИО %3, создано %4")
            .arg(foundByNumber)
            .arg(foundAfterLatin)
            .arg(foundByName)
            .arg(created),
        QStringLiteral("Итого: строк начислений записано %1, оставлено за сохраняемые месяцы %2,"
                       " периодов стажа записано %3")
            .arg(monthLines)
            .arg(monthsKept)
            .arg(experienceLines),
    };
    // Said only when it happened: the usual summary stays as it always was.
    if (monthLinesWithoutValues > 0)
        lines << QStringLiteral("Итого: строк начислений, в которых не прочитано ни одного "
                                "значения, %1: их значения не записаны (проверьте знаки «=» в "
                                "этих строках)")
                     .arg(monthLinesWithoutValues);
    return lines;
}

void MergeCounter::recordRead(const PersonFields& record, bool outgoing)
{
    Q_UNUSED(record);
    ++m_counts.persons;
    // Skipped records stay in persons too, so the first total covers both kinds.
    m_counts.skipped += !outgoing;
}

void MergeCounter::personFound(qlonglong person, HowFound how)
{
    Q_UNUSED(person);
    switch (how) {
    case HowFound::ByNumber:
        ++m_counts.foundByNumber;
        break;
    // A match after the letter change is also a match by number: 5 plain ones and 2 of these give
    // 7 and 2.
    case HowFound::AfterLatin:
        ++m_counts.foundByNumber;
        ++m_counts.foundAfterLatin;
        break;
    case HowFound::ByName:
        ++m_counts.foundByName;
        break;
    case HowFound::Created:
        ++m_counts.created;
        break;
    // recordRead has already counted these from its outgoing flag.
    case HowFound::Skipped:
        break;
    }
}

void MergeCounter::monthKept(int month, const PackFormat::Fields& line)
{
    Q_UNUSED(month);
    Q_UNUSED(line);
    ++m_counts.monthsKept;
}

void MergeCounter::monthLineRead(const MonthLine& line)
{
    // An amount of zero that was read still sets its bit, so such a line has values.
    m_lineHasValues = line.present != 0;
}

// Counts lines, not rows: two lines for one month of a new person add 2, even when they end up in
// a single row.
void MergeCounter::monthLineWritten()
{
    if (m_lineHasValues)
        ++m_counts.monthLines;
    else
        ++m_counts.monthLinesWithoutValues;
}

void MergeCounter::periodWritten()
{
    ++m_counts.experienceLines;
}
