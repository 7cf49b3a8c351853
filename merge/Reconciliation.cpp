#include "merge/Reconciliation.h"

#include "core/Text.h"
#include "db/Connection.h"

#include <cmath>

const std::array<const char*, Reconciliation::AmountCount> Reconciliation::AmountTitles = {
    "Сумма выплат",
    "Сумма пособий",
    "Начислено взносов работником",
    "Начислено взносов на пенсионное",
    "Начислено взносов на социальное",
    "Уплачено взносов работником",
    "Уплачено взносов плательщиком",
};

namespace {

// A field of the file: quoted when it holds a divider, a quote or a line break.
QString csvField(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

QString Reconciliation::monthsText(const QList<int>& months)
{
    QStringList parts;
    for (qsizetype i = 0; i < months.size();) {
        qsizetype j = i;
        while (j + 1 < months.size() && months[j + 1] == months[j] + 1)
            ++j;
        parts << (j > i ? QStringLiteral("%1-%2").arg(months[i]).arg(months[j])
                        : QString::number(months[i]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString Reconciliation::experienceTitle() const
{
    return replacesExperience ? QStringLiteral("Периоды стажа (заменены)")
                              : QStringLiteral("Периоды стажа (добавлены)");
}

QString Reconciliation::untouchedText()
{
    return QStringLiteral("нет в файле пачки");
}

Reconciliation::MonthAmounts Reconciliation::readDraftTotals(Connection& connection,
                                                             qlonglong packageId)
{
    // The persons by their key, then their rows by a scan of the month rows: the outside
    // program need not have indexed the month rows by person.
    QString sums;
    for (const char* column : AmountColumns)
        sums += QStringLiteral(", total(p.%1)").arg(QLatin1String(column));
    Statement query(connection,
                    QStringLiteral("select p.month") + sums
                        + QStringLiteral(" from third_pu_payments p"
                                         " join third_pu t on t.id = p.third_pu_id"
                                         " where t.package_id = ? and p.month between 1 and 12"
                                         " group by p.month"));
    query.bind(1, packageId);
    MonthAmounts totals{};
    while (query.step()) {
        const qlonglong month = query.integer(0);
        for (int a = 0; a < AmountCount; ++a)
            totals[month - 1][a] = query.value(1 + a).toDouble();
    }
    return totals;
}

QString Reconciliation::foundText(Found found)
{
    switch (found) {
    case Found::ByNumber:
        return QStringLiteral("найден по номеру");
    case Found::AfterLatin:
        return QStringLiteral("найден по номеру с латинскими буквами");
    case Found::ByName:
        return QStringLiteral("найден по ФИО");
    case Found::Created:
        return QStringLiteral("создан");
    case Found::Skipped:
        return QStringLiteral("пропущен: не отмечен как исходящий");
    }
    return {};
}

QString Reconciliation::personName(const QString& last, const QString& first, const QString& middle)
{
    QStringList parts;
    for (const QString* part : {&last, &first, &middle}) {
        const QStringView text = Text::trimmed(*part);
        if (!text.isEmpty())
            parts << text.toString();
    }
    return parts.join(u' ');
}

int Reconciliation::count(Found found) const
{
    int n = 0;
    for (const Person& person : persons)
        n += person.found == found;
    return n;
}

QString Reconciliation::amountText(double amount)
{
    // Totals of amounts with two decimals, kept as binary fractions: rounded to the cent, and
    // never "-0,00".
    double cents = std::round(amount * 100.0);
    if (cents == 0.0)
        cents = 0.0;
    return QString::number(cents / 100.0, 'f', 2).replace(u'.', u',');
}

QByteArray Reconciliation::toCsv() const
{
    QStringList lines;
    const auto add = [&lines](const QStringList& fields) {
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        lines << quoted.join(u';');
    };

    add({QStringLiteral("Сверка"),
         trial ? QStringLiteral("Пробный запуск: изменения не сохранены") : QString()});
    lines << QString();
    add({QStringLiteral("Итоги по месяцам")});
    add({QStringLiteral("Месяц"), QStringLiteral("Показатель"), QStringLiteral("До объединения"),
         QStringLiteral("После объединения"), QStringLiteral("Разница"),
         QStringLiteral("В файле пачки")});
    Amounts yearBefore{}, yearAfter{}, yearPack{};
    for (int m = 0; m <= 12; ++m) {
        for (int a = 0; a < AmountCount; ++a) {
            const double b = m < 12 ? before[m][a] : yearBefore[a];
            const double f = m < 12 ? after[m][a] : yearAfter[a];
            const double p = m < 12 ? pack[m][a] : yearPack[a];
            if (m < 12) {
                yearBefore[a] += b;
                yearAfter[a] += f;
                yearPack[a] += p;
            }
            add({m < 12 ? QString::number(m + 1) : QStringLiteral("Год"),
                 QString::fromUtf8(AmountTitles[a]), amountText(b), amountText(f),
                 amountText(f - b), amountText(p)});
        }
    }

    lines << QString();
    add({QStringLiteral("Сотрудники")});
    add({QStringLiteral("Номер страхования"), QStringLiteral("ФИО"), QStringLiteral("Категория"),
         QStringLiteral("Как найден"), QStringLiteral("Записаны месяцы"),
         QStringLiteral("Сохранены месяцы"), experienceTitle()});
    for (const Person& person : persons)
        add({person.insuranceNumber, person.name, person.categoryCode, foundText(person.found),
             monthsText(person.monthsWritten), monthsText(person.monthsKept),
             QString::number(person.experienceWritten)});

    lines << QString();
    add({QStringLiteral("Изменения по месяцам")});
    QStringList titles{QStringLiteral("Номер страхования"), QStringLiteral("ФИО"),
                       QStringLiteral("Месяц")};
    for (const char* title : AmountTitles) {
        titles << QString::fromUtf8(title) + QStringLiteral(": было")
               << QString::fromUtf8(title) + QStringLiteral(": стало");
    }
    add(titles);
    for (const Person& person : persons) {
        for (const MonthChange& change : person.changes) {
            QStringList fields{person.insuranceNumber, person.name, QString::number(change.month)};
            for (int a = 0; a < AmountCount; ++a)
                fields << amountText(change.before[a]) << amountText(change.after[a]);
            add(fields);
        }
    }

    lines << QString();
    add({QStringLiteral("Сотрудники рабочей пачки, которых нет в файле пачки")});
    add({QStringLiteral("Номер страхования"), QStringLiteral("ФИО")});
    for (const Untouched& person : untouched)
        add({person.insuranceNumber, person.name});

    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}
