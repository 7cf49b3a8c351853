#include "support/WorkbookReader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zlib.h>

namespace {

quint32 le(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// A cell's column from its reference, counted from 1: "B5" is 2.
int columnOf(const QString& reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column;
}

int rowOf(const QString& reference)
{
    qsizetype digits = 0;
    while (digits < reference.size() && reference[digits].isLetter())
        ++digits;
    return reference.mid(digits).toInt();
}

// The number formats Excel knows without the file naming them.
QString builtInFormat(int id)
{
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 49:
        return QStringLiteral("@");
    default:
        return QStringLiteral("built-in %1").arg(id);
    }
}

} // namespace

QStringList WorkbookReader::Sheet::row(int row, int columns) const
{
    QStringList values;
    for (int c = 1; c <= columns; ++c)
        values << cells.value(reference(row, c)).value;
    return values;
}

QString WorkbookReader::reference(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

WorkbookReader::WorkbookReader(const QString& path)
{
    read(path);
}

WorkbookReader::WorkbookReader(const QString& path, const EachRow& eachRow)
    : m_eachRow(eachRow)
{
    read(path);
}

void WorkbookReader::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return;
    }
    m_bytes = file.readAll();
    if (!readZip())
        return;
    readStyles();

    QXmlStreamReader strings(entry(QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        if (strings.readNext() != QXmlStreamReader::StartElement || strings.name() != u"si")
            continue;
        QString text;
        while (!(strings.isEndElement() && strings.name() == u"si") && !strings.atEnd()) {
            strings.readNext();
            if (strings.isStartElement() && strings.name() == u"t")
                text += strings.readElementText();
        }
        m_sharedStrings << text;
    }

    QHash<QString, QString> targets;
    QXmlStreamReader rels(entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship") {
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                           rels.attributes().value(QLatin1String("Target")).toString());
        }
    }
    QXmlStreamReader workbook(entry(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd()) {
        if (workbook.readNext() != QXmlStreamReader::StartElement || workbook.name() != u"sheet")
            continue;
        Sheet sheet;
        sheet.name = workbook.attributes().value(QLatin1String("name")).toString();
        const QString target = targets.value(
            workbook.attributes().value(QLatin1String("r:id")).toString());
        readSheet(sheet, QStringLiteral("xl/") + target);
        m_sheets << sheet;
    }
    if (m_sheets.isEmpty() && m_error.isEmpty())
        m_error = QStringLiteral("no sheets");
}

bool WorkbookReader::readZip()
{
    const QByteArray& bytes = m_bytes;
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > bytes.size()) {
        m_error = QStringLiteral("not a zip file");
        return false;
    }
    const quint32 entries = le(bytes, end + 10, 2);
    qsizetype at = le(bytes, end + 16, 4);
    for (quint32 e = 0; e < entries; ++e) {
        if (at + 46 > bytes.size() || le(bytes, at, 4) != 0x02014b50) {
            m_error = QStringLiteral("a broken central directory");
            return false;
        }
        const quint32 method = le(bytes, at + 10, 2);
        const quint32 compressedSize = le(bytes, at + 20, 4);
        const quint32 size = le(bytes, at + 24, 4);
        const quint32 nameLength = le(bytes, at + 28, 2);
        const quint32 extraLength = le(bytes, at + 30, 2);
        const quint32 commentLength = le(bytes, at + 32, 2);
        const quint32 local = le(bytes, at + 42, 4);
        const QString name = QString::fromUtf8(bytes.mid(at + 46, nameLength));
        at += 46 + nameLength + extraLength + commentLength;

        const qsizetype data = local + 30 + le(bytes, local + 26, 2) + le(bytes, local + 28, 2);
        if (method != 0 && method != 8) {
            m_error = QStringLiteral("cannot inflate ") + name;
            return false;
        }
        if (data + qsizetype(compressedSize) > bytes.size()) {
            m_error = QStringLiteral("cut short: ") + name;
            return false;
        }
        m_entries.insert(name, {data, compressedSize, size, method == 8});
    }
    return true;
}

bool WorkbookReader::readEntry(const QString& name,
                               const std::function<bool(const QByteArray&)>& take) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.cend())
        return true;
    const Entry entry = *found;
    if (!entry.deflated)
        return take(m_bytes.mid(entry.at, entry.stored));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_bytes.constData() + entry.at));
    z.avail_in = uInt(entry.stored);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    int result = Z_OK;
    bool taken = true;
    while (result == Z_OK && taken) {
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = uInt(piece.size());
        result = inflate(&z, Z_NO_FLUSH);
        const qsizetype made = piece.size() - qsizetype(z.avail_out);
        if ((result == Z_OK || result == Z_STREAM_END) && made > 0)
            taken = take(piece.first(made));
    }
    const bool whole = result == Z_STREAM_END && qsizetype(z.total_out) == entry.size;
    inflateEnd(&z);
    return taken && whole;
}

QByteArray WorkbookReader::entry(const QString& name) const
{
    QByteArray whole;
    if (!readEntry(name, [&](const QByteArray& piece) {
            whole += piece;
            return true;
        }))
        return {};
    return whole;
}

void WorkbookReader::readStyles()
{
    QHash<int, QString> formats;
    QList<bool> boldFonts;
    QXmlStreamReader xml(entry(QStringLiteral("xl/styles.xml")));
    bool inFonts = false, inCellFormats = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isEndElement()) {
            inFonts = inFonts && name != u"fonts";
            inCellFormats = inCellFormats && name != u"cellXfs";
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (name == u"numFmt") {
            formats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                           xml.attributes().value(QLatin1String("formatCode")).toString());
        } else if (name == u"fonts") {
            inFonts = true;
        } else if (inFonts && name == u"font") {
            boldFonts << false;
        } else if (inFonts && name == u"b") {
            boldFonts.last() = true;
        } else if (name == u"cellXfs") {
            inCellFormats = true;
        } else if (inCellFormats && name == u"xf") {
            const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
            const int font = xml.attributes().value(QLatin1String("fontId")).toInt();
            m_styles.append({formats.value(id, builtInFormat(id)), boldFonts.value(font)});
        }
    }
}

void WorkbookReader::readSheet(Sheet& sheet, const QString& name)
{
    // One token at a time, as the inflated pieces come: a sheet may hold a million rows.
    QXmlStreamReader xml;
    Cell cell;
    QString reference;
    QString type;
    bool inCell = false;
    bool inValue = false;
    int row = 0;
    QList<Cell> cells;
    const auto readTokens = [&] {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
                return;
            const auto element = xml.name();
            if (token == QXmlStreamReader::Characters) {
                if (inValue)
                    cell.value += xml.text();
                continue;
            }
            if (token == QXmlStreamReader::EndElement) {
                if (element == u"v" || element == u"t") {
                    inValue = false;
                } else if (element == u"c") {
                    inCell = false;
                    if (type == u"s")
                        cell.value = m_sharedStrings.value(cell.value.toInt());
                    sheet.rowCount = std::max(sheet.rowCount, rowOf(reference));
                    if (m_eachRow) {
                        const int column = columnOf(reference);
                        if (cells.size() < column)
                            cells.resize(column);
                        cells[column - 1] = cell;
                    } else {
                        sheet.cells.insert(reference, cell);
                    }
                } else if (element == u"row") {
                    if (m_eachRow)
                        m_eachRow(sheet.name, row, cells);
                    cells.clear();
                }
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (element == u"pane" && attributes.value(QLatin1String("state")) == u"frozen") {
                sheet.frozenRows = attributes.value(QLatin1String("ySplit")).toInt();
            } else if (element == u"autoFilter") {
                sheet.autoFilter = attributes.value(QLatin1String("ref")).toString();
            } else if (element == u"col") {
                for (int c = attributes.value(QLatin1String("min")).toInt();
                     c <= attributes.value(QLatin1String("max")).toInt(); ++c)
                    sheet.widths.insert(c, attributes.value(QLatin1String("width")).toDouble());
            } else if (element == u"row") {
                row = attributes.value(QLatin1String("r")).toInt();
            } else if (element == u"c") {
                inCell = true;
                reference = attributes.value(QLatin1String("r")).toString();
                type = attributes.value(QLatin1String("t")).toString();
                const auto style = std::pair<QString, bool>{QStringLiteral("General"), false};
                const auto [format, bold] = m_styles.value(
                    attributes.value(QLatin1String("s")).toInt(), style);
                cell = Cell{QString(), type.isEmpty() || type == u"n", bold, format};
            } else if (inCell && (element == u"v" || element == u"t")) {
                inValue = true;
            }
        }
    };
    const bool inflated = readEntry(name, [&](const QByteArray& piece) {
        xml.addData(piece);
        readTokens();
        return !xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    });
    if (m_error.isEmpty() && (!inflated || xml.hasError()))
        m_error = QStringLiteral("%1 of %2: %3")
                      .arg(inflated ? QStringLiteral("the XML") : QStringLiteral("cannot inflate"),
                           name, xml.errorString());
}

QStringList WorkbookReader::sheetNames() const
{
    QStringList names;
    for (const Sheet& sheet : m_sheets)
        names << sheet.name;
    return names;
}

WorkbookReader::Sheet WorkbookReader::sheet(const QString& name) const
{
    for (const Sheet& sheet : m_sheets) {
        if (sheet.name == name)
            return sheet;
    }
    return {};
}
