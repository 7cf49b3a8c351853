#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// An Excel workbook (.xlsx) read back as a spreadsheet reads it, to check what a file holds
// rather than how it was written: the zip's parts inflated with zlib, their XML read by Qt. Only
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

    // Reads the workbook; error() says why it could not.
    explicit WorkbookReader(const QString& path);
    const QString& error() const { return m_error; }
    const QList<Sheet>& sheets() const { return m_sheets; }
    QStringList sheetNames() const;
    // The sheet of that name; an empty one when there is none.
    Sheet sheet(const QString& name) const;

    // A cell's reference from row and column counted from 1: (1, 1) is "A1".
    static QString reference(int row, int column);

private:
    bool readZip(const QByteArray& bytes);
    void readStyles();
    void readSheet(Sheet& sheet, const QByteArray& xml);

    QString m_error;
    QHash<QString, QByteArray> m_parts;
    QStringList m_sharedStrings;
    QList<std::pair<QString, bool>> m_styles; // number format and boldness of each style
    QList<Sheet> m_sheets;
};
