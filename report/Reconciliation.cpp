/*
 * Works out month totals, counts and heading lines from the recorded data anew at each call, so
 * that they follow what the merge has filled in so far.
 */
#include "report/Reconciliation.h"

Reconciliation::TotalsLine Reconciliation::totalsLine(int month, int a) const
{
    // The year has no stored entry: month 11 reads amounts[11][a], while month 12 adds up amount a
    // over the entries.
    const auto part = [month, a](const MonthAmounts& amounts) {
        if (month < 12)
            return amounts[size_t(month)][size_t(a)];
        double year = 0;
        for (const Amounts& each : amounts)
            year += each[size_t(a)];
        return year;
    };
    return {part(before), part(after), part(pack)};
}

int Reconciliation::count(HowFound found) const
{
    int n = 0;
    for (const Person& person : persons)
        n += person.found == found;
    return n;
}

QList<std::pair<QString, QString>> Reconciliation::headerLines() const
{
    QList<std::pair<QString, QString>> lines{
        {QStringLiteral("Файл базы данных"), databasePath},
        {QStringLiteral("Организация"), organization},
        {QStringLiteral("Рабочая пачка"), packageName},
        {QStringLiteral("Файл пачки"), packPath},
        {QStringLiteral("Дата и время"), madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"))},
    };
    // The trial line comes last, so the lines before it keep their places in either kind of run.
    if (trial)
        lines.append({QStringLiteral("Пробный запуск"),
                      QStringLiteral("изменения не сохранены в базе данных")});
    return lines;
}
