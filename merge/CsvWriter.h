#pragma once

#include "merge/Reconciliation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The file's lines, written as UTF-8 straight into one buffer: a report of tens of thousands
// of persons has hundreds of thousands of lines.
class CsvWriter
{
public:
    explicit CsvWriter(QByteArray& bytes)
        : m_bytes(bytes)
    { }

    // A field, quoted when it holds a divider, a quote or a line break.
    CsvWriter& field(QStringView text)
    {
        divide();
        append(m_bytes, text);
        return *this;
    }
    // What field(text) writes, for a field written many times: its bytes made once.
    static QByteArray encoded(QStringView text)
    {
        QByteArray bytes;
        append(bytes, text);
        return bytes;
    }
    // Bytes that encoded() made, one field or several joined by ";", written as they stand.
    CsvWriter& encodedFields(const QByteArray& bytes)
    {
        divide();
        m_bytes += bytes;
        return *this;
    }
    CsvWriter& field(const char* text) { return field(QString::fromUtf8(text)); }
    // A text that a spreadsheet keeps as it stands: ="01", not the number 1, nor "1-3" a date.
    CsvWriter& text(const QString& text)
    {
        return text.isEmpty() ? field(text) : field(QStringLiteral("=\"%1\"").arg(text));
    }
    CsvWriter& fields(const QStringList& texts)
    {
        for (const QString& text : texts)
            field(text);
        return *this;
    }
    CsvWriter& amount(double value)
    {
        divide();
        Reconciliation::appendAmount(m_bytes, value);
        return *this;
    }
    CsvWriter& number(qlonglong value)
    {
        divide();
        m_bytes += QByteArray::number(value);
        return *this;
    }
    void endLine()
    {
        m_bytes += "\r\n";
        m_first = true;
    }

private:
    // One look at the text: what needs quotes, and whether it is ASCII, which goes in as it is.
    static void append(QByteArray& bytes, QStringView text)
    {
        bool quoted = false;
        bool ascii = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            quoted = quoted || u == u';' || u == u'"' || u == u'\n' || u == u'\r';
            ascii = ascii && u < 0x80;
        }
        if (quoted) {
            bytes += '"';
            bytes += text.toString().replace(u'"', QStringLiteral("\"\"")).toUtf8();
            bytes += '"';
        } else if (ascii) {
            const qsizetype at = bytes.size();
            bytes.resize(at + text.size());
            char* out = bytes.data() + at;
            for (const QChar c : text)
                *out++ = char(c.unicode());
        } else {
            bytes += text.toUtf8();
        }
    }

    void divide()
    {
        if (!m_first)
            m_bytes += ';';
        m_first = false;
    }

    QByteArray& m_bytes;
    bool m_first = true;
};
