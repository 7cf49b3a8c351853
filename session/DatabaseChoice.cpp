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
const QString BackupWritten = QStringLiteral("Создана резервная копия ");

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

// Copies the database beside itself as <path without its last four characters><yyMMddHHmm>.bak
// (data.db gives dat2612161430.bak). An older backup is never replaced: when the name is taken,
// "-2", "-3" ... go before ".bak". The name written, or, when the copy failed, the name tried.
struct Backup {
    QString name;
    bool written = false;
};

Backup backUp(const QString& dbPath)
{
    const QString stem = dbPath.left(qMax<qsizetype>(0, dbPath.size() - 4))
        + Clock::now().toString(QStringLiteral("yyMMddHHmm"));
    constexpr int MostCopiesAMinute = 1000;
    for (int n = 1; n <= MostCopiesAMinute; ++n) {
        const QString name = stem + (n > 1 ? u'-' + QString::number(n) : QString())
            + QStringLiteral(".bak");
        switch (Platform::copyToNewFile(dbPath, name)) {
        case Platform::CopyResult::Copied:
            return {name, true};
        case Platform::CopyResult::Failed:
            return {name, false};
        case Platform::CopyResult::TargetExists:
            break;
        }
    }
    return {stem + QStringLiteral(".bak"), false};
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

        // The backup is the user's only way back after a merge, which writes in place: the
        // log names it, and when the file is there and cannot be copied, the user is told
        // before anything is written. A trial run writes nothing beside the database.
        BackupPath.clear();
        const bool wanted = QFileInfo(DbPath).isFile() && !DryRun;
        const Backup backup = wanted ? backUp(DbPath) : Backup{};
        if (backup.written)
            BackupPath = backup.name;

        setEdit1(DbPath);
        workLog.addLine(DatabaseChosen + DbPath);
        if (backup.written) {
            workLog.addLine(BackupWritten + backup.name);
        } else if (wanted) {
            dialogs.ShowInformation(BackupFailed + backup.name);
            workLog.addLine(BackupFailed + backup.name);
        }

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
