/*
 * Saving ignores the list it is given and ends in a Failure.
 */
#include "app/WorkLogFile.h"

#include "app/Failure.h"

void SaveWorkLog(const QStringList&)
{
    throw Failure(QStringLiteral("Сохранение журнала ещё не реализовано"));
}
