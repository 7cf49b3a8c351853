#pragma once

#include "core/Text.h"
#include "core/Wording.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>

// The file's lines, written as UTF-8 straight into one buffer of its own, which take() hands
// over: a report of tens of thousands of persons has hundreds of thousands of lines and
// millions of fields, each written by a few stores at the end of the buffer.
class CsvWriter
{
public:
    // With room for about expected bytes; the buffer grows past it when it must.
    explicit CsvWriter(qsizetype expected = 4096) { grow(expected); }
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;
    CsvWriter(CsvWriter&&) = default;

    // The lines written, the buffer's end cut to them; the writer is empty afterwards.
    QByteArray take()
    {
        m_bytes.truncate(m_used);
        m_used = 0;
        m_data = nullptr;
        return std::move(m_bytes);
    }
    // How many bytes are written.
    qsizetype size() const { return m_used; }
    // The whole lines that another writer wrote, after these.
    CsvWriter& lines(const CsvWriter& other)
    {
        raw(other.m_data, other.m_used);
        return *this;
    }

    // The byte-order mark that tells a spreadsheet the file is UTF-8.
    CsvWriter& byteOrderMark()
    {
        raw("\xEF\xBB\xBF", 3);
        return *this;
    }
    // A field, quoted when it holds a divider, a quote or a line break.
    CsvWriter& field(QStringView text)
    {
        divide();
        append(text);
        return *this;
    }
    // What field(text) writes, for a field written many times: its bytes made once.
    static QByteArray encoded(QStringView text)
    {
        CsvWriter one(text.size() * 3 + 2);
        one.append(text);
        return one.take();
    }
    // Bytes that encoded() made, one field or several joined by ";", written as they stand.
    CsvWriter& encodedFields(const QByteArray& bytes)
    {
        divide();
        raw(bytes.constData(), bytes.size());
        return *this;
    }
    CsvWriter& field(const char* text) { return field(QString::fromUtf8(text)); }
    // A text that a spreadsheet keeps as it stands: ="01", not the number 1, nor "1-3" a date.
    CsvWriter& text(const QString& text)
    {
        return text.isEmpty() ? field(text) : field(QStringLiteral("=\"%1\"").arg(text));
    }
    CsvWriter& amount(double value)
    {
        divide();
        if (const qsizetype n = Wording::amountDigits(value, room(Wording::AmountDigitsRoom));
            n > 0)
            m_used += n;
        else
            append(QString::fromLatin1(QByteArray::number(value, 'f', 2).replace('.', ',')));
        return *this;
    }
    CsvWriter& number(qlonglong value)
    {
        divide();
        // The digits from the last, into room for the longest number.
        char digits[24];
        char* at = digits + sizeof digits;
        qulonglong rest = value < 0 ? 0 - qulonglong(value) : qulonglong(value);
        do {
            *--at = char('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        if (value < 0)
            *--at = '-';
        raw(at, digits + sizeof digits - at);
        return *this;
    }
    void endLine()
    {
        raw("\r\n", 2);
        m_first = true;
    }

private:
    // Room for n more bytes at the end of what is written.
    char* room(qsizetype n)
    {
        if (m_bytes.size() - m_used < n)
            grow(std::max(m_bytes.size() * 2, m_used + n));
        return m_data + m_used;
    }
    void grow(qsizetype size)
    {
        m_bytes.resize(size);
        m_data = m_bytes.data();
    }
    void raw(const char* bytes, qsizetype n)
    {
        std::memcpy(room(n), bytes, size_t(n));
        m_used += n;
    }
    // One look at the text: what needs quotes, and whether it is ASCII, which goes in as it is.
    void append(QStringView text)
    {
        bool quoted = false;
        bool ascii = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            quoted = quoted || u == u';' || u == u'"' || u == u'\n' || u == u'\r';
            ascii = ascii && u < 0x80;
        }
        if (quoted) {
            raw("\"", 1);
            const QByteArray inner = text.toString().replace(u'"', QStringLiteral("\"\"")).toUtf8();
            raw(inner.constData(), inner.size());
            raw("\"", 1);
        } else if (ascii) {
            char* out = room(text.size());
            for (const QChar c : text)
                *out++ = char(c.unicode());
            m_used += text.size();
        } else {
            char* const start = room(text.size() * 3);
            m_used += Text::writeUtf8(start, text) - start;
        }
    }

    void divide()
    {
        if (!m_first)
            raw(";", 1);
        m_first = false;
    }

    QByteArray m_bytes;
    char* m_data = nullptr; // m_bytes's, not shared: written in place
    qsizetype m_used = 0;
    bool m_first = true;
};
