#include "session/SettingsFile.h"

#include "core/Failure.h"
#include "core/Platform.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

const QString PreferencesElement = QStringLiteral("preferences");
const QString DatabasePathElement = QStringLiteral("dpu.datasource.sqliteFilePth");

[[noreturn]] void failSettings(const QString& path, const QString& reason)
{
    throw Failure(QStringLiteral("Не удалось прочитать файл настроек ") + path
                  + QStringLiteral(": ") + reason);
}

// Moves the reader to the next child element of the current one, named name; false when the
// current element ends first. Other children are skipped whole.
bool findChildElement(QXmlStreamReader& xml, const QString& name)
{
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == name)
            return true;
        xml.skipCurrentElement();
    }
    return false;
}

// The content of the current element, which must be one text node or one character-data
// section, taken as it stands. Anything else is a failure, as is an empty element.
QString singleTextOf(QXmlStreamReader& xml, const QString& path)
{
    QString text;
    int nodes = 0;
    bool lastWasText = false;
    for (;;) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            // A text node may arrive in pieces (around character references, for instance);
            // a character-data section is a node of its own.
            if (xml.isCDATA() || !lastWasText)
                ++nodes;
            lastWasText = !xml.isCDATA();
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (nodes != 1)
                failSettings(path, QStringLiteral("путь к базе данных должен быть одним текстом"));
            return text;
        case QXmlStreamReader::Invalid:
            failSettings(path, xml.errorString());
        default:
            // An element, a comment, a processing instruction or an entity that is not
            // resolved: no single text.
            failSettings(path, QStringLiteral("путь к базе данных должен быть одним текстом"));
        }
    }
}

} // namespace

std::optional<QString> readConfiguredPath(const QString& path)
{
    Platform::ReadResult file = Platform::readWhole(path);
    if (!file.read)
        failSettings(path, file.reason);
    QBuffer bytes(&file.bytes);
    bytes.open(QIODevice::ReadOnly);
    return readConfiguredPath(bytes, path);
}

namespace {

// The encoding that the XML declaration at the start of the file names, when the file is no
// Unicode text that the reader tells by itself (a byte-order mark, UTF-16 without one, no
// declaration or one of UTF-8 or UTF-16); empty otherwise.
QByteArray declaredEightBitEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")
        || bytes.startsWith("\xFE\xFF") || !bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(bytes.left(end)));
    if (!match.hasMatch())
        return {};
    const QByteArray name = match.captured(2).toLatin1();
    const QByteArray lower = name.toLower();
    if (lower.startsWith("utf-") || lower.startsWith("utf8") || lower.startsWith("utf16"))
        return {};
    return name;
}

} // namespace

// The reader never loads an outside DTD or resolves an outside entity, so the settings file
// cannot make the tool read other files.
std::optional<QString> readConfiguredPath(QIODevice& device, const QString& path)
{
    const QByteArray bytes = device.readAll();
    // The outside program is a Windows program of the Cyrillic code pages, and may declare any
    // of them. Qt reads Unicode by itself; an 8-bit encoding is decoded here, by Qt's converter
    // or by the system's where Qt has none (Qt for Windows has none of them), and the reader
    // then takes the text as it is, its declaration aside.
    QXmlStreamReader xml;
    if (const QByteArray declared = declaredEightBitEncoding(bytes); !declared.isEmpty()) {
        const std::optional<QString> text = Platform::decodeText(bytes, declared);
        if (!text)
            failSettings(path,
                         QStringLiteral("кодировка %1 не поддерживается или текст в ней "
                                        "неверен")
                             .arg(QString::fromLatin1(declared)));
        xml.addData(*text);
    } else {
        xml.addData(bytes);
    }

    // Up to the document element. The reader would silently leave out a reference to an
    // outside entity, which changes the text around it, so a declaration of one is refused.
    bool atDocumentElement = false;
    while (!atDocumentElement && !xml.atEnd()) {
        xml.readNext();
        if (xml.isDTD()) {
            for (const QXmlStreamEntityDeclaration& entity : xml.entityDeclarations()) {
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    failSettings(path, QStringLiteral("внешние сущности не допускаются"));
            }
        }
        atDocumentElement = xml.isStartElement();
    }

    std::optional<QString> configured;
    if (atDocumentElement && findChildElement(xml, PreferencesElement)
        && findChildElement(xml, DatabasePathElement))
        configured = singleTextOf(xml, path);
    // The rest of the document must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        failSettings(path,
                     QStringLiteral("%1 (строка %2)").arg(xml.errorString()).arg(xml.lineNumber()));
    return configured;
}
