#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The separated values of a report read back as a spreadsheet reads them.

// The file's lines: the byte-order mark, then lines of fields divided by ";", a field in quotes
// when it holds a divider, a quote or a line break; nothing without the mark.
QList<QStringList> readCsv(const QByteArray& bytes);
// The rows of the file from the one after the line that names a table to the next empty one.
QList<QStringList> table(const QList<QStringList>& rows, const QString& name);
// A field's number, its decimal comma read; not a number for any other text.
double number(const QString& text);
// The file from its first table on: without the header lines, which name the database and the
// time.
QByteArray tables(const QByteArray& csv);
