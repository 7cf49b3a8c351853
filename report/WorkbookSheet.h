#pragma once

#include "report/WorkbookLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <xlsxwriter.h>

// What the tool's workbooks for Excel share: the workbook written through libxlsxwriter into a
// folder of the writer's own, one row in memory at a time, with a bold format and the amounts'
// format; the cells of a sheet; the tables, which go on over further sheets when one does not
// hold them; the widths of their columns. Every call of the library is checked: what it refuses
// fails the workbook, never leaves a cell or a row out. Only the workbooks' own files include
// this.
namespace Workbook {

static_assert(SheetRows == LXW_ROW_MAX, "the library's rows of a sheet");

// The version of libxlsxwriter ("1.1.4").
QString libraryVersion();

class Book;

// Writes the workbook as the file fileName in folder, its sheets added by sheets, no sheet with
// more than rowsPerSheet rows (SheetRows; fewer only where a test looks at a table that goes on
// over further sheets). What it came to: the library's words for what failed, or what the
// workbook could not hold as it stands.
using Sheets = std::function<void(Book& book)>;
Written write(const QString& folder, const char* fileName, const Sheets& sheets,
              int rowsPerSheet = SheetRows);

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
    int count() const { return int(m_widths.size()); }
    double width(int column) const { return m_widths[column]; }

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
// memory), through texts held as UTF-8; a text longer than a cell holds is cut, with CutMark at
// its end, and the book notes it.
class Sheet
{
public:
    Sheet(Book& book, lxw_worksheet* sheet, QString name)
        : m_book(&book)
        , m_sheet(sheet)
        , m_name(std::move(name))
    { }
    void text(lxw_row_t row, lxw_col_t column, const QString& text, lxw_format* format = nullptr);
    void number(lxw_row_t row, lxw_col_t column, double value);
    // To the cent, in the amounts' format.
    void amount(lxw_row_t row, lxw_col_t column, double value);
    // What the sheet is of, from its first row: its title in bold, then a line for each label
    // (bold) and its value. The row after the last line.
    lxw_row_t heading(const QString& title, const QList<std::pair<QString, QString>>& lines);
    void columns(const Widths& widths);
    // The header row of a table at row header, in bold, frozen above what follows.
    void header(lxw_row_t row, const QStringList& titles);
    // The header row's filter, over the rows of the table down to last.
    void filter(lxw_row_t header, lxw_col_t columns, lxw_row_t last);
    const QString& name() const { return m_name; }

private:
    // A refusal of the library fails the workbook, with the place it came.
    void check(lxw_error error, lxw_row_t row, lxw_col_t column) const;

    Book* m_book;
    lxw_worksheet* m_sheet;
    QString m_name;
    QByteArray m_bytes;
};

// The workbook while its sheets are added: its formats, the rows a sheet may hold, and what it
// could not hold as it stands so far.
class Book
{
public:
    Book(lxw_workbook* workbook, int rowsPerSheet);
    // A new sheet of that name, last.
    Sheet addSheet(const QString& name);
    lxw_format* bold() const { return m_bold; }
    lxw_format* amount() const { return m_amount; }
    lxw_row_t rowsPerSheet() const { return m_rowsPerSheet; }
    // Whatever the sheets have written to their files so far is there: a write that the disk
    // refused (the library does not tell it) fails the workbook.
    void requireWritten() const;

    // Notes for Written.
    void noteContinued(const QStringList& sheets) { m_written.continued << sheets; }
    void noteCut(const QString& sheet, lxw_row_t row, lxw_col_t column);
    Written& written() { return m_written; }

private:
    lxw_workbook* m_workbook;
    lxw_format* m_bold;
    lxw_format* m_amount;
    lxw_row_t m_rowsPerSheet;
    QList<std::pair<lxw_worksheet*, QString>> m_sheets;
    Written m_written;
};

// A table of rows of the same columns, from its header row on a sheet given to it, on as many
// sheets as its rows need: when a sheet is full, the rows go on on a sheet of its own after it,
// named by continuedName and headed by the same header row, frozen and filtering, its columns as
// wide. Its cells are written at the current row, which nextRow moves on.
class Table
{
public:
    Table(Book& book, Sheet first, lxw_row_t header, QStringList titles, const Widths& widths);
    void nextRow();
    void text(lxw_col_t column, const QString& text) { m_sheet.text(m_row, column, text); }
    void number(lxw_col_t column, double value) { m_sheet.number(m_row, column, value); }
    void amount(lxw_col_t column, double value) { m_sheet.amount(m_row, column, value); }
    // The last sheet's filter down to its last row; the sheets noted when there are several.
    void finish();

private:
    Book& m_book;
    Sheet m_sheet;
    lxw_row_t m_header;
    lxw_row_t m_row;
    QStringList m_titles;
    Widths m_widths;
    QStringList m_sheets;
};

} // namespace Workbook
