#include "session/SettingsFile.h"

#include "core/Failure.h"

#include <QFile>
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failSettings(path, file.errorString());
    return readConfiguredPath(file, path);
}

// The reader never loads an outside DTD or resolves an outside entity, so the settings file
// cannot make the tool read other files.
std::optional<QString> readConfiguredPath(QIODevice& device, const QString& path)
{
    QXmlStreamReader xml(&device);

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
