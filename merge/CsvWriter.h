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
        const bool quoted = text.contains(u';') || text.contains(u'"') || text.contains(u'\n')
            || text.contains(u'\r');
        if (!quoted) {
            m_bytes += text.toUtf8();
            return *this;
        }
        m_bytes += '"';
        m_bytes += text.toString().replace(u'"', QStringLiteral("\"\"")).toUtf8();
        m_bytes += '"';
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
    void divide()
    {
        if (!m_first)
            m_bytes += ';';
        m_first = false;
    }

    QByteArray& m_bytes;
    bool m_first = true;
};
