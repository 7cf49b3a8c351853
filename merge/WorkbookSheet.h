#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <xlsxwriter.h>

// What the tool's workbooks for Excel share: the workbook written through libxlsxwriter into a
// folder of the writer's own, one row in memory at a time, with a bold format and the amounts'
// format; the cells of a sheet; the widths of its columns. Only the workbooks' own files include
// this.
namespace Workbook {

// The version of libxlsxwriter ("1.1.4").
QString libraryVersion();

// Writes the workbook as the file fileName in folder, its sheets added by sheets. Empty when
// written; otherwise the library's words for what failed.
using Sheets = std::function<void(lxw_workbook* workbook, lxw_format* bold, lxw_format* amount)>;
QString write(const QString& folder, const char* fileName, const Sheets& sheets);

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
    // What the sheet is of, from its first row: its title in bold, then a line for each label
    // (bold) and its value. The row after the last line.
    lxw_row_t heading(const QString& title, const QList<std::pair<QString, QString>>& lines,
                      lxw_format* bold)
    {
        text(0, 0, title, bold);
        lxw_row_t row = 1;
        for (const auto& [label, value] : lines) {
            text(row, 0, label, bold);
            text(row, 1, value);
            ++row;
        }
        return row;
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

} // namespace Workbook
