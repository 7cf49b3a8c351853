#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// An Excel workbook (.xlsx) read back as a spreadsheet reads it, to check what a file holds
// rather than how it was written: the zip's entries inflated with zlib, their XML read by Qt. Only
// what the tests look at: the sheets in order, each cell's value, type and number format, the
// frozen rows, the filtered range and the columns' widths.
class WorkbookReader
{
public:
    struct Cell {
        QString value; // a number as the file writes it ("1500.5"), a text as it is
        bool isNumber = false;
        bool bold = false;
        QString format; // the number format's code, "General" when none
    };
    struct Sheet {
        QString name;
        QMap<QString, Cell> cells; // by reference: "A1"
        int frozenRows = 0;
        QString autoFilter;       // "A8:G99"
        QMap<int, double> widths; // by column from 1
        int rowCount = 0;         // the last row with a cell
        // The values of a row, A to the last column given.
        QStringList row(int row, int columns) const;
        Cell cell(const QString& reference) const { return cells.value(reference); }
    };

    // Each row of a sheet as the reader comes to it: the sheet's name, the row's number from 1,
    // and its cells from column A on (an empty Cell where the row has none).
    using EachRow = std::function<void(const QString& sheet, int row, const QList<Cell>& cells)>;

    // Reads the workbook; error() says why it could not.
    explicit WorkbookReader(const QString& path);
    // Reads the workbook handing each row to eachRow instead of keeping its cells, for sheets
    // of a million rows: the sheets hold all but their cells. The XML is inflated as it is read,
    // never held whole.
    WorkbookReader(const QString& path, const EachRow& eachRow);
    const QString& error() const { return m_error; }
    const QList<Sheet>& sheets() const { return m_sheets; }
    QStringList sheetNames() const;
    // The sheet of that name; an empty one when there is none.
    Sheet sheet(const QString& name) const;

    // A cell's reference from row and column counted from 1: (1, 1) is "A1".
    static QString reference(int row, int column);

private:
    // An entry of the zip: where its stored bytes are in the file, how, and its size inflated.
    struct Entry {
        qsizetype at = 0;
        qsizetype stored = 0;
        qsizetype size = 0;
        bool deflated = false;
    };
    void read(const QString& path);
    bool readZip();
    // The entry whole, or in pieces of about a megabyte handed to take (false from take stops).
    QByteArray entry(const QString& name) const;
    bool readEntry(const QString& name, const std::function<bool(const QByteArray&)>& take) const;
    void readStyles();
    void readSheet(Sheet& sheet, const QString& name);

    EachRow m_eachRow;
    QString m_error;
    QByteArray m_bytes; // the file
    QHash<QString, Entry> m_entries;
    QStringList m_sharedStrings;
    QList<std::pair<QString, bool>> m_styles; // number format and boldness of each style
    QList<Sheet> m_sheets;
};
