#include "merge/ReconciliationWorkbook.h"

#include "core/Platform.h"
#include "merge/ReconciliationTables.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>
#include <xlsxwriter.h>

namespace {

// The widths of a table's columns, in characters, grown to what they hold; no wider than a
// screen's worth.
class Widths
{
public:
    explicit Widths(int columns)
        : m_widths(columns, 8.0)
    { }
    void text(int column, const QString& text)
    {
        m_widths[column] = std::max(m_widths[column], std::min(60.0, text.size() * 1.1 + 2));
    }
    void amount(int column, double value)
    {
        // "3 002 990,50": the digits, a group space for each three, the comma and the sign.
        const double digits = value == 0 ? 1 : std::floor(std::log10(std::fabs(value))) + 1;
        text(column, QString(int(std::max(1.0, digits) * 4 / 3 + 4), u'0'));
    }
    void apply(lxw_worksheet* sheet) const
    {
        for (int c = 0; c < int(m_widths.size()); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), m_widths[c], nullptr);
    }

private:
    QList<double> m_widths;
};

// The C locale's numbers while the workbook is written: the library writes its numbers with the
// C library's printf, which would take the user's decimal comma (Qt sets the locale from the
// environment) and make the workbook unreadable.
class CNumbers
{
public:
    CNumbers()
    {
        if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
            m_before = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumbers() { std::setlocale(LC_NUMERIC, m_before.c_str()); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    std::string m_before = "C";
};

// Writes the cells of one sheet, row by row in order (the workbook keeps no more than a row in
// memory), through texts held as UTF-8.
class Sheet
{
public:
    Sheet(lxw_worksheet* sheet, lxw_format* amountFormat)
        : m_sheet(sheet)
        , m_amount(amountFormat)
    { }
    void text(lxw_row_t row, lxw_col_t column, const QString& text, lxw_format* format = nullptr)
    {
        if (text.isEmpty() && !format)
            return;
        m_bytes = text.toUtf8();
        worksheet_write_string(m_sheet, row, column, m_bytes.constData(), format);
    }
    void number(lxw_row_t row, lxw_col_t column, double value)
    {
        worksheet_write_number(m_sheet, row, column, value, nullptr);
    }
    void amount(lxw_row_t row, lxw_col_t column, double value)
    {
        // To the cent, as the window shows it: a sum of binary fractions is not.
        worksheet_write_number(m_sheet, row, column, std::round(value * 100.0) / 100.0, m_amount);
    }
    // The header row of a table at row: frozen above what follows, filtering its rows to last.
    void table(lxw_row_t header, lxw_col_t columns, lxw_row_t last)
    {
        worksheet_freeze_panes(m_sheet, header + 1, 0);
        worksheet_autofilter(m_sheet, header, 0, std::max(header, last), columns - 1);
    }
    lxw_worksheet* handle() const { return m_sheet; }

private:
    lxw_worksheet* m_sheet;
    lxw_format* m_amount;
    QByteArray m_bytes;
};

lxw_worksheet* addSheet(lxw_workbook* workbook, const char* name)
{
    return workbook_add_worksheet(workbook, name);
}

void writeTotals(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    using Totals = MonthTotalsTable;
    const MonthTotalsTable totals(r);
    const QList<std::pair<QString, QString>> header = r.headerLines();
    const lxw_row_t tableRow = lxw_row_t(header.size() + 2);
    Widths widths(Totals::ColumnCount);
    for (int c = 0; c < Totals::ColumnCount; ++c)
        widths.text(c, Totals::title(Totals::Column(c)));
    // The header's labels whole beside their values; the values may run on over the empty
    // cells to their right.
    for (const auto& line : header)
        widths.text(0, line.first);
    for (int row = 0; row < totals.rowCount(); ++row) {
        widths.text(Totals::Indicator, totals.text(row, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            widths.amount(c, totals.amount(row, Totals::Column(c)));
    }
    widths.apply(sheet.handle());
    sheet.text(0, 0, QStringLiteral("Сверка"), bold);
    lxw_row_t row = 1;
    for (const auto& [label, value] : header) {
        sheet.text(row, 0, label, bold);
        sheet.text(row, 1, value);
        ++row;
    }
    for (int c = 0; c < Totals::ColumnCount; ++c)
        sheet.text(tableRow, lxw_col_t(c), Totals::title(Totals::Column(c)), bold);
    for (int line = 0; line < totals.rowCount(); ++line) {
        const lxw_row_t at = tableRow + 1 + lxw_row_t(line);
        if (Totals::monthOf(line) < 12)
            sheet.number(at, 0, Totals::monthOf(line) + 1);
        else
            sheet.text(at, 0, totals.text(line, Totals::Month));
        sheet.text(at, 1, totals.text(line, Totals::Indicator));
        for (int c = Totals::Before; c < Totals::ColumnCount; ++c)
            sheet.amount(at, lxw_col_t(c), totals.amount(line, Totals::Column(c)));
    }
    sheet.table(tableRow, Totals::ColumnCount, tableRow + lxw_row_t(totals.rowCount()));
}

void writePersons(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    const PersonsTable persons(r);
    const int records = int(r.persons.size());
    Widths widths(PersonsTable::ColumnCount);
    for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
        widths.text(c, PersonsTable::title(PersonsTable::Column(c), r));
        if (c == PersonsTable::Periods)
            continue;
        for (int row = 0; row < records; ++row)
            widths.text(c, persons.text(row, PersonsTable::Column(c)));
    }
    widths.apply(sheet.handle());
    for (int c = 0; c < PersonsTable::ColumnCount; ++c)
        sheet.text(0, lxw_col_t(c), PersonsTable::title(PersonsTable::Column(c), r), bold);
    for (int row = 0; row < records; ++row) {
        for (int c = 0; c < PersonsTable::ColumnCount; ++c) {
            const auto column = PersonsTable::Column(c);
            if (column == PersonsTable::Periods)
                sheet.number(lxw_row_t(row + 1), lxw_col_t(c), r.persons[row].experienceWritten);
            else
                sheet.text(lxw_row_t(row + 1), lxw_col_t(c), persons.text(row, column));
        }
    }
    sheet.table(0, PersonsTable::ColumnCount, lxw_row_t(records));
}

void writeChanges(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    const int columns = 3 + 2 * Reconciliation::AmountCount;
    Widths widths(columns);
    widths.text(0, PersonsTable::title(PersonsTable::InsuranceNumber, r));
    widths.text(1, PersonsTable::title(PersonsTable::Name, r));
    widths.text(2, MonthTotalsTable::title(MonthTotalsTable::Month));
    std::array<double, Reconciliation::AmountCount> largest{};
    for (const Reconciliation::Person& person : r.persons) {
        if (person.changes.isEmpty())
            continue;
        widths.text(0, person.insuranceNumber);
        widths.text(1, person.name);
        for (const Reconciliation::MonthChange& change : person.changes) {
            for (int a = 0; a < Reconciliation::AmountCount; ++a) {
                largest[size_t(a)] = std::max(
                    {largest[size_t(a)], std::fabs(change.before[a]), std::fabs(change.after[a])});
            }
        }
    }
    for (int a = 0; a < Reconciliation::AmountCount; ++a) {
        for (const bool after : {false, true}) {
            const int c = 3 + 2 * a + (after ? 1 : 0);
            widths.text(c, Reconciliation::changeTitle(a, after));
            widths.amount(c, largest[size_t(a)]);
        }
    }
    widths.apply(sheet.handle());
    sheet.text(0, 0, PersonsTable::title(PersonsTable::InsuranceNumber, r), bold);
    sheet.text(0, 1, PersonsTable::title(PersonsTable::Name, r), bold);
    sheet.text(0, 2, MonthTotalsTable::title(MonthTotalsTable::Month), bold);
    for (int a = 0; a < Reconciliation::AmountCount; ++a) {
        sheet.text(0, lxw_col_t(3 + 2 * a), Reconciliation::changeTitle(a, false), bold);
        sheet.text(0, lxw_col_t(4 + 2 * a), Reconciliation::changeTitle(a, true), bold);
    }
    lxw_row_t row = 0;
    for (const Reconciliation::Person& person : r.persons) {
        for (const Reconciliation::MonthChange& change : person.changes) {
            ++row;
            sheet.text(row, 0, person.insuranceNumber);
            sheet.text(row, 1, person.name);
            sheet.number(row, 2, change.month);
            for (int a = 0; a < Reconciliation::AmountCount; ++a) {
                sheet.amount(row, lxw_col_t(3 + 2 * a), change.before[size_t(a)]);
                sheet.amount(row, lxw_col_t(4 + 2 * a), change.after[size_t(a)]);
            }
        }
    }
    sheet.table(0, lxw_col_t(columns), row);
}

void writeUntouched(const Reconciliation& r, Sheet sheet, lxw_format* bold)
{
    Widths widths(2);
    widths.text(0, PersonsTable::title(PersonsTable::InsuranceNumber, r));
    widths.text(1, PersonsTable::title(PersonsTable::Name, r));
    for (const Reconciliation::Untouched& person : r.untouched) {
        widths.text(0, person.insuranceNumber);
        widths.text(1, person.name);
    }
    widths.apply(sheet.handle());
    sheet.text(0, 0, PersonsTable::title(PersonsTable::InsuranceNumber, r), bold);
    sheet.text(0, 1, PersonsTable::title(PersonsTable::Name, r), bold);
    lxw_row_t row = 0;
    for (const Reconciliation::Untouched& person : r.untouched) {
        ++row;
        sheet.text(row, 0, person.insuranceNumber);
        sheet.text(row, 1, person.name);
    }
    sheet.table(0, 2, row);
}

} // namespace

QString ReconciliationWorkbook::libraryVersion()
{
    return QString::fromLatin1(lxw_version());
}

QString ReconciliationWorkbook::writeInto(const QString& folder,
                                          const Reconciliation& reconciliation)
{
    QByteArray tmpdir = Platform::narrowPath(folder);
    if (tmpdir.isEmpty())
        return QStringLiteral("папка %1 недоступна").arg(folder);
    const QByteArray path = tmpdir + '/' + FileName;
    const CNumbers numbers;
    // One row in memory at a time: a workbook of tens of thousands of persons stays small.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        return QStringLiteral("не удалось начать книгу");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,##0.00");

    writeTotals(reconciliation, Sheet(addSheet(workbook, "Итоги"), amount), bold);
    writePersons(reconciliation, Sheet(addSheet(workbook, "Сотрудники"), amount), bold);
    writeChanges(reconciliation, Sheet(addSheet(workbook, "Изменения по месяцам"), amount), bold);
    writeUntouched(reconciliation, Sheet(addSheet(workbook, "Нет в файле пачки"), amount), bold);
    const lxw_error closed = workbook_close(workbook);
    return closed == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(closed));
}
