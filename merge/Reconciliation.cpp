#include "merge/Reconciliation.h"

#include "core/Text.h"
#include "merge/CsvWriter.h"
#include "merge/ReconciliationTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

QString Reconciliation::experienceTitle() const
{
    return replacesExperience ? QStringLiteral("Периоды стажа (заменены)")
                              : QStringLiteral("Периоды стажа (добавлены)");
}

QString Reconciliation::untouchedText()
{
    return QStringLiteral("нет в файле пачки");
}

Reconciliation::TotalsLine Reconciliation::totalsLine(int month, int a) const
{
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

QString Reconciliation::foundText(HowFound found)
{
    switch (found) {
    case HowFound::ByNumber:
        return QStringLiteral("найден по номеру");
    case HowFound::AfterLatin:
        return QStringLiteral("найден по номеру с латинскими буквами");
    case HowFound::ByName:
        return QStringLiteral("найден по ФИО");
    case HowFound::Created:
        return QStringLiteral("создан");
    case HowFound::Skipped:
        return QStringLiteral("пропущен: не отмечен как исходящий");
    }
    return {};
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
    if (trial)
        lines.append({QStringLiteral("Пробный запуск"),
                      QStringLiteral("изменения не сохранены в базе данных")});
    return lines;
}

QString Reconciliation::changeTitle(int amount, bool after)
{
    return QString::fromUtf8(AmountTitles[size_t(amount)])
        + (after ? QStringLiteral(": стало") : QStringLiteral(": было"));
}

namespace {

// The lines of persons [from, to) in the two tables of persons: their own rows, and their
// changed months. Each part of the persons is written by a writer of its own, so that the parts
// of a large reconciliation are written side by side, then joined in order.
struct PersonLines {
    CsvWriter persons;
    CsvWriter changes;
};
PersonLines personLines(const Reconciliation& r, const PersonsTable& table, qsizetype from,
                        qsizetype to)
{
    qsizetype changes = 0;
    for (qsizetype p = from; p < to; ++p)
        changes += r.persons[p].changes.size();
    PersonLines lines{CsvWriter((to - from) * 100), CsvWriter(changes * 160)};
    for (qsizetype row = from; row < to; ++row) {
        for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
            const auto column = PersonsTable::Column(c);
            if (PersonsTable::isText(column))
                lines.persons.text(table.text(int(row), column));
            else
                lines.persons.field(table.text(int(row), column));
        }
        lines.persons.endLine();
    }
    for (qsizetype p = from; p < to; ++p) {
        const Reconciliation::Person& person = r.persons[p];
        if (person.changes.isEmpty())
            continue;
        // The person's fields once, for each of the months changed.
        const QByteArray who = CsvWriter::encoded(person.insuranceNumber) + ';'
            + CsvWriter::encoded(person.name);
        for (const Reconciliation::MonthChange& change : person.changes) {
            lines.changes.encodedFields(who).number(change.month);
            for (int a = 0; a < AmountCount; ++a)
                lines.changes.amount(change.before[size_t(a)]).amount(change.after[size_t(a)]);
            lines.changes.endLine();
        }
    }
    return lines;
}

// Persons fewer than this are written in one part: a thread costs more than they take.
constexpr qsizetype PersonsInOnePart = 4096;

} // namespace

QByteArray Reconciliation::toCsv() const
{
    // The persons' lines first, in parts side by side where there are many persons and the
    // machine has the processors for it: tens of thousands of persons are tens of megabytes.
    // The parts only read what is here.
    const PersonsTable table(*this);
    const qsizetype processors = qsizetype(std::max(1u, std::thread::hardware_concurrency()));
    const qsizetype parts = std::clamp<qsizetype>(persons.size() / PersonsInOnePart, 1,
                                                  std::min<qsizetype>(processors, 8));
    const auto partStart = [&](qsizetype part) { return persons.size() * part / parts; };
    // A part whose thread the system refuses is written here, after the first.
    std::vector<std::future<PersonLines>> others;
    for (qsizetype part = 1; part < parts; ++part) {
        try {
            others.push_back(std::async(std::launch::async, personLines, std::cref(*this),
                                        std::cref(table), partStart(part), partStart(part + 1)));
        } catch (const std::system_error&) {
            others.push_back(std::async(std::launch::deferred, personLines, std::cref(*this),
                                        std::cref(table), partStart(part), partStart(part + 1)));
        }
    }
    std::vector<PersonLines> lines;
    lines.push_back(personLines(*this, table, 0, partStart(1)));
    for (std::future<PersonLines>& other : others)
        lines.push_back(other.get());

    qsizetype size = 4096 + untouched.size() * 60;
    for (const PersonLines& part : lines)
        size += part.persons.size() + part.changes.size();
    CsvWriter csv(size);

    csv.byteOrderMark().field("Сверка").endLine();
    for (const auto& [label, value] : headerLines())
        csv.field(label).field(value).endLine();
    csv.endLine();
    // The tables as the window shows them, their amounts written as the numbers they are, and
    // the texts that a spreadsheet would take for numbers or dates ("01", "1-3") as formulas
    // that give the text.
    csv.field("Итоги по месяцам").endLine();
    using Totals = MonthTotalsTable;
    for (int c = 0; c < Totals::ColumnCount; ++c)
        csv.field(Totals::title(Totals::Column(c)));
    csv.endLine();
    const MonthTotalsTable totals(*this);
    for (int row = 0; row < totals.rowCount(); ++row) {
        csv.field(totals.text(row, Totals::Month)).field(totals.text(row, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            csv.amount(totals.amount(row, Totals::Column(c)));
        csv.endLine();
    }

    csv.endLine();
    csv.field("Сотрудники").endLine();
    // The records alone; the persons not in the file have a table of their own.
    for (int c = 0; c < PersonsTable::ColumnCount; ++c)
        csv.field(PersonsTable::title(PersonsTable::Column(c), *this));
    csv.endLine();
    for (const PersonLines& part : lines)
        csv.lines(part.persons);

    csv.endLine();
    csv.field("Изменения по месяцам").endLine();
    csv.field(PersonsTable::title(PersonsTable::InsuranceNumber, *this))
        .field(PersonsTable::title(PersonsTable::Name, *this))
        .field(Totals::title(Totals::Month));
    for (int a = 0; a < AmountCount; ++a)
        csv.field(changeTitle(a, false)).field(changeTitle(a, true));
    csv.endLine();
    for (const PersonLines& part : lines)
        csv.lines(part.changes);

    csv.endLine();
    csv.field("Сотрудники рабочей пачки, которых нет в файле пачки").endLine();
    csv.field(PersonsTable::title(PersonsTable::InsuranceNumber, *this))
        .field(PersonsTable::title(PersonsTable::Name, *this))
        .endLine();
    for (const Untouched& person : untouched)
        csv.field(person.insuranceNumber).field(person.name).endLine();
    return csv.take();
}
