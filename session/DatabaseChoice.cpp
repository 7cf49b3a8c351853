#include "session/MergeSession.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <optional>

namespace {

const QString SettingsFileName = QStringLiteral("dpu.cfg");
const QString PreferencesElement = QStringLiteral("preferences");
const QString DatabasePathElement = QStringLiteral("dpu.datasource.sqliteFilePth");
const QString CannotOpen = QStringLiteral("Не удалось открыть файл");
const QString DatabaseChosen = QStringLiteral("Выбран файл базы данных ВводДПУ ");
const QString BackupFailed = QStringLiteral("Не удалось создать резервную копию ");

[[noreturn]] void failSettings(const QString& path, const QString& reason)
{
    throw Failure(QStringLiteral("Не удалось прочитать файл настроек ") + path + QStringLiteral(": ")
                  + reason);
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

// The database path that the outside program's settings file names: the document element,
// its first child "preferences", that one's first child "dpu.datasource.sqliteFilePth", and
// its text. Nothing when the file names no such element. The reader never loads an outside
// DTD or resolves an outside entity, so the settings file cannot make the tool read other
// files; a settings file that declares an outside entity is refused.
std::optional<QString> readConfiguredPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failSettings(path, file.errorString());
    QXmlStreamReader xml(&file);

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
        failSettings(path, QStringLiteral("%1 (строка %2)")
                               .arg(xml.errorString())
                               .arg(xml.lineNumber()));
    return configured;
}

QString backupNameFor(const QString& dbPath)
{
    // Four characters go, not three: data.db gives dat + time + .bak.
    return dbPath.left(qMax<qsizetype>(0, dbPath.size() - 4))
           + Clock::now().toString(QStringLiteral("yyMMddHHmm")) + QStringLiteral(".bak");
}

} // namespace

Outcome MergeSession::OpenSourceDatabase()
{
    // Not protected: a settings file that cannot be read is a failure for the failure box.
    const QString settingsPath = Platform::joinPath(Platform::appDataFolder(), SettingsFileName);
    if (QFileInfo(settingsPath).isFile()) {
        if (const std::optional<QString> configured = readConfiguredPath(settingsPath)) {
            ConfiguredDbPath = *configured;
            setEdit1(ConfiguredDbPath);
        }
    }

    try {
        QString chosen;
        if (!dialogs.ChooseDatabaseFile(Platform::folderPart(ConfiguredDbPath),
                                        Platform::namePart(ConfiguredDbPath), chosen))
            return Outcome::Cancelled;
        DbPath = chosen;

        // The backup is the user's only way back after a merge, which writes in place: when
        // the file is there and cannot be copied, the log says so.
        // A trial run writes nothing beside the database.
        const QString backup = backupNameFor(DbPath);
        const bool wanted = QFileInfo(DbPath).isFile() && !DryRun;
        const bool copied = wanted && Platform::copyFileReplacing(DbPath, backup);
        BackupPath = copied ? backup : QString();

        setEdit1(DbPath);
        workLog.addLine(DatabaseChosen + DbPath);
        if (wanted && !copied)
            workLog.addLine(BackupFailed + backup);

        database.FDConnection1.setFile(DbPath);
        database.FDConnection1.connect();
        database.OrganizationList.open();
    } catch (const std::exception&) {
        dialogs.ShowInformation(CannotOpen);
        workLog.addLine(CannotOpen + u' ' + DbPath);
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
