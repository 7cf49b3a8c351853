/*
 * Writes a workbook through libxlsxwriter, from opening the file to closing it. Workbook::write
 * opens it and gives the caller's callback a Book; the callback adds sheets to it and fills them,
 * mostly through Table, which moves on to a further sheet when one is full. The library keeps one
 * row in memory, so a sheet has to be written from top to bottom. A refusal by the library is
 * thrown as Refused and comes back from write as the failure's words; cut texts and continued
 * tables are noted in the Book and returned when all went well.
 */
#include "report/WorkbookSheet.h"

#include "core/Platform.h"

#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// What the library refused, in its words and where: it ends the writing of the workbook.
struct Refused {
    // Caught in Workbook::write, which returns them as Written::failure.
    QString words;
};

QString libraryWords(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Rows and columns count from 0 here, as in the library: row 4, column 1 is "B5".
QString cellName(lxw_row_t row, lxw_col_t column)
{
    char name[LXW_MAX_CELL_NAME_LENGTH] = {};
    lxw_rowcol_to_cell(name, row, column);
    return QString::fromLatin1(name);
}

} // namespace

QString Workbook::libraryVersion()
{
    return QString::fromLatin1(lxw_version());
}

// The suffix is measured first, so that the name gives way and never the number: " (2)" leaves 27
// characters for the name, " (10)" leaves 26.
QString Workbook::continuedName(const QString& name, int number)
{
    // Excel's limit, which the library checks as well.
    constexpr qsizetype MaxName = 31;
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    QString first = name.left(MaxName - suffix.size());
    // The cut may fall inside a surrogate pair; half a character has no valid UTF-8, so it is
    // dropped and the name is one shorter.
    if (!first.isEmpty() && first.back().isHighSurrogate())
        first.chop(1);
    return first + suffix;
}

// Throws, so that the first refused call ends the whole writing and no caller has to pass an error
// on.
void Workbook::Sheet::check(lxw_error error, lxw_row_t row, lxw_col_t column) const
{
    if (error != LXW_NO_ERROR)
        throw Refused{QStringLiteral("лист «%1», ячейка %2: %3")
                          .arg(m_name, cellName(row, column), libraryWords(error))};
}

void Workbook::Sheet::text(lxw_row_t row, lxw_col_t column, const QString& text, lxw_format* format)
{
    // An empty text leaves its cell unwritten, unless a format is to be kept there.
    if (text.isEmpty() && !format)
        return;
    if (text.size() <= CellCharacters) {
        m_bytes = text.toUtf8();
    } else {
        // What the cell holds of it, never half of a character beyond U+FFFF.
        qsizetype kept = CellCharacters - CutMark.size();
        // The mark's 42 characters leave 32725 for the text. If the last of these is the first
        // half of a pair, 32724 are kept.
        if (text[kept - 1].isHighSurrogate())
            --kept;
        m_bytes = (QStringView(text).left(kept).toString() + CutMark).toUtf8();
        m_book->noteCut(m_name, row, column);
    }
    check(worksheet_write_string(m_sheet, row, column, m_bytes.constData(), format), row, column);
}

void Workbook::Sheet::number(lxw_row_t row, lxw_col_t column, double value)
{
    check(worksheet_write_number(m_sheet, row, column, value, nullptr), row, column);
}

// The format only changes what is shown, so the value itself is rounded: 0.1 + 0.2 is stored as
// 0.3, not 0.30000000000000004, and sums made in the spreadsheet agree with the amounts seen.
void Workbook::Sheet::amount(lxw_row_t row, lxw_col_t column, double value)
{
    // To the cent, as the window shows it: a sum of binary fractions is not.
    check(worksheet_write_number(m_sheet, row, column, std::round(value * 100.0) / 100.0,
                                 m_book->amount()),
          row, column);
}

// Returns the first row below the heading: 4 after three lines.
lxw_row_t Workbook::Sheet::heading(const QString& title,
                                   const QList<std::pair<QString, QString>>& lines)
{
    text(0, 0, title, m_book->bold());
    lxw_row_t row = 1;
    for (const auto& [label, value] : lines) {
        text(row, 0, label, m_book->bold());
        text(row, 1, value);
        ++row;
    }
    return row;
}

void Workbook::Sheet::columns(const Widths& widths)
{
    for (int c = 0; c < widths.count(); ++c)
        check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths.width(c), nullptr),
              0, lxw_col_t(c));
}

void Workbook::Sheet::header(lxw_row_t row, const QStringList& titles)
{
    for (int c = 0; c < titles.size(); ++c)
        text(row, lxw_col_t(c), titles[c], m_book->bold());
    // Everything down to the titles stays in view, a heading above them included.
    worksheet_freeze_panes(m_sheet, row + 1, 0);
}

void Workbook::Sheet::filter(lxw_row_t header, lxw_col_t columns, lxw_row_t last)
{
    // Without data rows, last equals header and the filter covers the titles alone. columns is a
    // count and must be at least 1.
    check(worksheet_autofilter(m_sheet, header, 0, std::max(header, last), columns - 1), header, 0);
}

// At least two rows a sheet, the titles and one of data: with fewer, nextRow would place a row
// beyond the limit on each further sheet.
Workbook::Book::Book(lxw_workbook* workbook, int rowsPerSheet)
    : m_workbook(workbook)
    , m_bold(workbook_add_format(workbook))
    , m_amount(workbook_add_format(workbook))
    , m_rowsPerSheet(lxw_row_t(std::clamp(rowsPerSheet, 2, SheetRows)))
{
    if (!m_bold || !m_amount)
        throw Refused{libraryWords(LXW_ERROR_MEMORY_MALLOC_FAILED)};
    format_set_bold(m_bold);
    format_set_num_format(m_amount, "#,##0.00");
}

Workbook::Sheet Workbook::Book::addSheet(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    if (const lxw_error wrong = workbook_validate_sheet_name(m_workbook, bytes.constData()))
        throw Refused{QStringLiteral("лист «%1»: %2").arg(name, libraryWords(wrong))};
    // With a valid name, the library fails only to make the sheet's file, or the memory for it.
    errno = 0;
    lxw_worksheet* sheet = workbook_add_worksheet(m_workbook, bytes.constData());
    if (!sheet) {
        // Taken at once, before building the message can change errno.
        const int error = errno;
        throw Refused{
            QStringLiteral("лист «%1»: %2").arg(name, libraryWords(LXW_ERROR_CREATING_TMPFILE))
            + (error != 0
                   ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)))
                   : QString())};
    }
    // Remembered for requireWritten, which goes over the sheets once the rows are in.
    m_sheets.append({sheet, name});
    return Sheet(*this, sheet, name);
}

void Workbook::Book::requireWritten() const
{
    // The library writes each sheet's rows into a file of its own and never looks whether the
    // writes went through: a full disk would leave a sheet cut short without a word.
    for (const auto& [sheet, name] : m_sheets) {
        if (!sheet->optimize_tmpfile)
            continue;
        lxw_worksheet_write_single_row(sheet); // the last row, which the library still holds
        errno = 0;
        const bool flushed = std::fflush(sheet->optimize_tmpfile) == 0;
        const int error = errno;
        // The stream's error flag stays set after an earlier failed write, so ferror finds a loss
        // that the last flush does not report. errno may then be 0, and the message gives no
        // reason.
        if (flushed && !std::ferror(sheet->optimize_tmpfile))
            continue;
        throw Refused{
            QStringLiteral("строки листа «%1» не записаны во временный файл").arg(name)
            + (error != 0 ? QStringLiteral(": %1").arg(QString::fromLocal8Bit(std::strerror(error)))
                          : QString())};
    }
}

void Workbook::Book::noteCut(const QString& sheet, lxw_row_t row, lxw_col_t column)
{
    // The count is compared before it grows, so only the first cut sets the place.
    if (m_written.cutTexts++ == 0) {
        m_written.firstCutSheet = sheet;
        m_written.firstCutCell = cellName(row, column);
    }
}

Workbook::Written Workbook::write(const QString& folder, const char* fileName, const Sheets& sheets,
                                  int rowsPerSheet)
{
    QByteArray tmpdir = Platform::narrowPath(folder);
    if (tmpdir.isEmpty())
        return Written::failed(QStringLiteral("папка %1 недоступна").arg(folder));
    const QByteArray path = tmpdir + '/' + fileName;
    const CNumbers numbers;
    // One row in memory at a time: a workbook of tens of thousands of persons stays small.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        return Written::failed(QStringLiteral("не удалось начать книгу"));
    // Whatever stops the sheets, the workbook is let go with its files.
    bool closed = false;
    const auto release = qScopeGuard([&] {
        if (closed)
            return;
        lxw_sheet* sheet = nullptr;
        STAILQ_FOREACH(sheet, workbook->sheets, list_pointers)
        {
            // A chart sheet has no worksheet in the union u, so its kind is tested first.
            if (!sheet->is_chartsheet && sheet->u.worksheet->optimize_tmpfile) {
                std::fclose(sheet->u.worksheet->optimize_tmpfile);
                sheet->u.worksheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(workbook);
    });
    Written written;
    try {
        // Made inside the try because its constructor can throw Refused as well. What it noted is
        // moved out before it goes; the workbook itself stays open for the close below.
        Book book(workbook, rowsPerSheet);
        sheets(book);
        book.requireWritten();
        written = std::move(book.written());
    } catch (const Refused& refused) {
        return Written::failed(refused.words);
    }
    // Set before the close, since workbook_close frees the workbook even when it fails, and the
    // guard would free it again.
    closed = true;
    if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR)
        return Written::failed(libraryWords(error));
    return written;
}

// m_row is the last row written, at first the titles' own. Anything above the table must already
// be in the sheet.
Workbook::Table::Table(Book& book, Sheet first, lxw_row_t header, QStringList titles,
                       const Widths& widths)
    : m_book(book)
    , m_sheet(std::move(first))
    , m_header(header)
    , m_row(header)
    , m_titles(std::move(titles))
    , m_widths(widths)
    , m_sheets{m_sheet.name()}
{
    m_sheet.columns(m_widths);
    m_sheet.header(m_header, m_titles);
}

// With three rows a sheet and titles in row 0, two calls give rows 1 and 2; the third finds 2 + 1
// not below 3 and starts a sheet, where the caller's cells go into row 1.
void Workbook::Table::nextRow()
{
    if (m_row + 1 < m_book.rowsPerSheet()) {
        ++m_row;
        return;
    }
    // The full sheet gets its filter now, while m_sheet still refers to it and m_row is its last
    // row.
    m_sheet.filter(m_header, lxw_col_t(m_titles.size()), m_row);
    // Named from the first sheet, so the third is "name (3)" and not "name (2) (3)".
    m_sheet = m_book.addSheet(continuedName(m_sheets.first(), int(m_sheets.size()) + 1));
    m_sheets << m_sheet.name();
    m_header = 0;
    m_sheet.columns(m_widths);
    m_sheet.header(m_header, m_titles);
    m_row = 1;
}

// Call once after the last row: earlier sheets got their filters in nextRow, the last one gets it
// here, and only now are the names of a continued table complete.
void Workbook::Table::finish()
{
    m_sheet.filter(m_header, lxw_col_t(m_titles.size()), m_row);
    if (m_sheets.size() > 1)
        m_book.noteContinued(m_sheets);
}
