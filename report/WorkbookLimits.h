#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a sheet of Excel holds, and what the writing of one of the tool's workbooks came to: the
// session words it for the user, who must never take a workbook cut short for a whole one.
namespace Workbook {

// The rows of a sheet, a table's header row included, and the characters of a cell's text, as
// Excel counts them (UTF-16 code units).
inline constexpr int SheetRows = 1048576;
inline constexpr int CellCharacters = 32767;

// What ends a text cut to what its cell holds; the whole text is in the separated values written
// beside the workbook.
inline const QString CutMark = QStringLiteral("… (текст обрезан, полностью — в файле CSV)");

// The name of a table's sheet numbered number (from 2) after its first sheet, name: "name (2)",
// the name shortened where the two would be longer than the 31 characters of a sheet's name.
QString continuedName(const QString& name, int number);

struct Written {
    // The library's words for what failed, with the sheet and cell where it came; empty when the
    // workbook was written.
    QString failure;
    // The tables that went on over further sheets, each the names of its sheets in order.
    QList<QStringList> continued;
    // How many texts were cut to CellCharacters, and where the first stands: its sheet and cell
    // ("B5").
    qint64 cutTexts = 0;
    QString firstCutSheet;
    QString firstCutCell;

    static Written failed(const QString& failure)
    {
        Written written;
        written.failure = failure;
        return written;
    }
};

} // namespace Workbook
