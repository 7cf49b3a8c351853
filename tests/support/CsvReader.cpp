/*
 * Turns the bytes of a semicolon-separated report back into rows of text and picks parts out of
 * them. readCsv parses in one pass over the characters, with quoted as its state; table and number
 * then work on its result, while tables cuts the raw bytes and needs no parsing.
 */
#include "support/CsvReader.h"

#include <QtNumeric>

QList<QStringList> readCsv(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a;""b""" is read as a;"b".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // An empty line still gives a row of one empty field, the row that table stops at.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

QList<QStringList> table(const QList<QStringList>& rows, const QString& name)
{
    QList<QStringList> found;
    bool in = false;
    for (const QStringList& row : rows) {
        if (!in) {
            in = row == QStringList{name};
            continue;
        }
        if (row == QStringList{QString()})
            break;
        found << row;
    }
    return found;
}

double number(const QString& text)
{
    bool ok = false;
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    return ok ? value : qQNaN();
}

QByteArray tables(const QByteArray& csv)
{
    // Without an empty line indexOf gives -1, and mid then returns all the bytes.
    return csv.mid(csv.indexOf("\r\n\r\n"));
}
