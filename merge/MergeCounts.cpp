/*
 * Tallies the events of a walk and words the totals as three summary lines. MergeCounter adds
 * straight into the MergeCounts it was given, so that object must outlive it and holds the figures
 * reached so far if the walk stops early.
 */
#include "merge/MergeCounts.h"

// Each arg call fills the lowest marker left, so the calls must follow the order of %1, %2 and so
// on.
QStringList MergeCounts::summaryLines() const
{
    return {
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
}

void MergeCounter::recordRead(const PackFormat::Fields& record, bool outgoing)
{
    Q_UNUSED(record);
    ++m_counts.persons;
    // The bool adds 1 for a record that is not outgoing, otherwise 0.
    m_counts.skipped += !outgoing;
}

void MergeCounter::personFound(Reconciliation::Found how)
{
    using Found = Reconciliation::Found;
    switch (how) {
    case Found::ByNumber:
        ++m_counts.foundByNumber;
        break;
    // Counted in both figures, as one is part of the other: 3 ByNumber and 2 AfterLatin show 5
    // found, 2 of them after Latin.
    case Found::AfterLatin:
        ++m_counts.foundByNumber;
        ++m_counts.foundAfterLatin;
        break;
    case Found::ByName:
        ++m_counts.foundByName;
        break;
    case Found::Created:
        ++m_counts.created;
        break;
    case Found::Skipped:
        break;
    }
}

void MergeCounter::monthKept(int month, const PackFormat::Fields& line)
{
    Q_UNUSED(month);
    Q_UNUSED(line);
    ++m_counts.monthsKept;
}

void MergeCounter::monthLineWritten()
{
    ++m_counts.monthLines;
}

void MergeCounter::periodWritten()
{
    ++m_counts.experienceLines;
}
