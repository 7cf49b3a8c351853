#include "merge/MergeCounts.h"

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
