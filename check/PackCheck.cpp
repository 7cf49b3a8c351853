/*
 * Turns the result of a pack file's check into the Russian text that its readers show: a
 * severity's word, a finding's sentence, the closing summary and the labelled heading. The counts
 * are not stored but taken from the list of findings at each call, so they follow whatever the
 * list holds at that moment. The summary is built on those counts, and the methods here change
 * nothing in the result.
 */
#include "check/PackCheck.h"

#include "core/Text.h"

QString PackFinding::severityText(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("ошибка");
    case Severity::Warning:
        return QStringLiteral("предупреждение");
    case Severity::Note:
        return QStringLiteral("сведения");
    }
    // Reached only by a value outside the enumeration; a severity added without its own case would
    // come out as an empty text.
    return {};
}

// The person goes in brackets as number, then name; with only one of them known there is no stray
// space, and with neither the brackets are left out.
QString PackFinding::lineText() const
{
    QString whose = insuranceNumber;
    if (!name.isEmpty())
        whose += (whose.isEmpty() ? QString() : QStringLiteral(" ")) + name;
    const QString where = line > 0 ? QStringLiteral("Строка %1").arg(line)
                                   : QStringLiteral("Черновая пачка");
    if (whose.isEmpty())
        return where + QStringLiteral(": ") + text;
    return where + QStringLiteral(" (сотрудник ") + whose + QStringLiteral("): ") + text;
}

int PackCheck::count(PackFinding::Severity severity) const
{
    int n = 0;
    for (const PackFinding& finding : findings)
        n += finding.severity == severity ? 1 : 0;
    return n;
}

// With no errors, 2 warnings and 1 note the parts are "ошибок нет", "2 предупреждения" and "1
// сведение", joined by commas.
QString PackCheck::countsText() const
{
    const int errors = count(PackFinding::Severity::Error);
    const int warnings = count(PackFinding::Severity::Warning);
    const int notes = count(PackFinding::Severity::Note);
    QStringList parts;
    if (errors == 0 && warnings == 0)
        parts << QStringLiteral("Ошибок и предупреждений нет");
    else {
        parts << (errors > 0 ? Text::counted(errors, QStringLiteral("ошибка"),
                                             QStringLiteral("ошибки"), QStringLiteral("ошибок"))
                             : QStringLiteral("ошибок нет"));
        if (warnings > 0)
            parts << Text::counted(warnings, QStringLiteral("предупреждение"),
                                   QStringLiteral("предупреждения"),
                                   QStringLiteral("предупреждений"));
    }
    if (notes > 0)
        parts << Text::counted(notes, QStringLiteral("сведение"), QStringLiteral("сведения"),
                               QStringLiteral("сведений"));
    QString text = parts.join(QStringLiteral(", "));
    // Both branches above add a part, so the text has a first character; a leading digit stays as
    // it is.
    text[0] = text[0].toUpper();
    return text;
}

QStringList PackCheck::summaryLines() const
{
    QStringList lines{QStringLiteral("Итого: ") + countsText()};
    lines << QStringLiteral("Записей о сотрудниках: %1, из них исходящих (И): %2")
                 .arg(records)
                 .arg(outgoing);
    // Each outgoing record matched against the draft adds to one of the four counts, so together
    // they make up the outgoing records.
    if (ways)
        lines << QStringLiteral("Объединение найдет по личному номеру: %1, по номеру с "
                                "латинскими буквами: %2, по ФИО с вопросом: %3; создаст новых "
                                "сотрудников: %4")
                     .arg(ways->byNumber)
                     .arg(ways->afterLatin)
                     .arg(ways->byName)
                     .arg(ways->created);
    if (hasErrors())
        lines << QStringLiteral("Объединение этого файла остановится на первой ошибке, и его "
                                "изменения будут отменены");
    return lines;
}

QList<std::pair<QString, QString>> PackCheck::headerLines() const
{
    QList<std::pair<QString, QString>> lines{{QStringLiteral("Файл пачки"), packPath}};
    if (!databasePath.isEmpty())
        lines << std::pair{QStringLiteral("Файл базы данных"), databasePath}
              << std::pair{QStringLiteral("Организация"), organization}
              << std::pair{QStringLiteral("Рабочая пачка"), packageName};
    else
        lines << std::pair{QStringLiteral("База данных"),
                           QStringLiteral("не выбрана: проверен только файл пачки")};
    // Zero months is a choice and is shown as "нет", 3 gives "1-3"; a number not given leaves the
    // line out.
    if (monthsToKeep)
        lines << std::pair{QStringLiteral("Сохраняемые месяцы"),
                           *monthsToKeep > 0 ? QStringLiteral("1-%1").arg(*monthsToKeep)
                                             : QStringLiteral("нет")};
    lines << std::pair{QStringLiteral("Дата и время"),
                       madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"))};
    return lines;
}
