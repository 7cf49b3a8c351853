#include "session/Backups.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Platform.h"
#include "db/BackupFile.h"
#include "db/Connection.h"
#include "session/BackupRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

// How a partial copy is named while it is written: the backup's name, six letters or digits of
// the temporary file, ".part"; and the engine's journal of it.
const QString JournalSuffix = QStringLiteral("-journal");
#ifdef _WIN32
constexpr auto NamesIgnoreCase = QRegularExpression::CaseInsensitiveOption;
#else
constexpr auto NamesIgnoreCase = QRegularExpression::NoPatternOption;
#endif

// A partial copy is removed with the journal that the engine may have left beside it.
void removePartial(const QString& partial)
{
    QFile::remove(partial);
    QFile::remove(partial + JournalSuffix);
}

// The stem of the backups' names: the database's path without its last four characters.
QString backupStem(const QString& databasePath)
{
    return databasePath.left(qMax<qsizetype>(0, databasePath.size() - 4));
}

// A new empty file beside the backup's name to write the copy into, its name the backup's, six
// letters or digits and ".part": its name, or none, the system's words in why. (Not a
// temporary file of the library's, which may make one without a name where the name is too
// long for the file system.)
QString reservePartial(const QString& backupName, QString& why)
{
    static const char16_t letters[]
        = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int Letters = int(std::size(letters)) - 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString tag;
        for (int i = 0; i < 6; ++i)
            tag += QChar(letters[QRandomGenerator::global()->bounded(Letters)]);
        QFile file(backupName + u'.' + tag + QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        why = Platform::lastErrorText();
        if (!QFileInfo::exists(file.fileName()))
            return QString();
    }
    return QString();
}

// The words of the system for why a file could not be made, as the log's reason.
Problem notWritten(const QString& name, const QString& why)
{
    return {OpenProblem::Other,
            {QStringLiteral("не удалось создать файл %1: %2")
                 .arg(QDir::toNativeSeparators(name), why)}};
}

} // namespace

void removeLeftoverPartials(const QString& databasePath)
{
    // Only what an earlier run left: a copy being written now (by another run of the tool on
    // the same database) changes as it is written, and is left alone.
    constexpr qint64 QuietSeconds = 5 * 60;
    const QString stem = QFileInfo(backupStem(databasePath)).fileName();
    const QRegularExpression pattern(
        QStringLiteral("^%1\\d{10}(?:-\\d+)?\\.bak\\.[A-Za-z0-9]{6}\\.part(?:-journal)?$")
            .arg(QRegularExpression::escape(stem)),
        NamesIgnoreCase);
    const QDir folder(QFileInfo(backupStem(databasePath)).path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo& file :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (pattern.match(file.fileName()).hasMatch() && file.isFile()
            && file.lastModified().toUTC().secsTo(now) > QuietSeconds)
            QFile::remove(file.filePath());
    }
}

Backup backUp(Connection& connection, const QString& dbPath, const DatabaseFailure* notOpened,
              const std::function<bool()>& interrupted)
{
    const QString stem = backupStem(dbPath) + Clock::now().toString(QStringLiteral("yyMMddHHmm"));
    // The opening fails next, with what to do.
    if (notOpened && notOpened->busy())
        return {stem + QStringLiteral(".bak"), false, {OpenProblem::Held, {}}};
    removeLeftoverPartials(dbPath);
    bool readable = connection.isConnected();
    constexpr int MostCopiesAMinute = 1000;
    for (int n = 1; n <= MostCopiesAMinute; ++n) {
        const QString name = stem + (n > 1 ? u'-' + QString::number(n) : QString())
            + QStringLiteral(".bak");
        if (QFileInfo::exists(name))
            continue;
        Platform::CopyResult result = Platform::CopyResult::Failed;
        if (readable) {
            // Written under a name of its own first, then given the backup's name, which never
            // replaces a file that took that name meanwhile.
            QString why;
            const QString partial = reservePartial(name, why);
            if (partial.isEmpty())
                return {name, false, notWritten(name, why)};
            try {
                if (!connection.backupTo(partial, interrupted)) {
                    removePartial(partial);
                    return {name, false, {OpenProblem::Interrupted, {}}};
                }
                // Another program that wrote the file in place since the connection read it,
                // or while it was copied (a copy over it), went round the engine: the lists and
                // the pages copied may be of two states. (One look, after the copy: on Windows
                // it reads the whole file.)
                if (connection.changedByOthers()) {
                    removePartial(partial);
                    return {name, false, {OpenProblem::ChangedWhileOpened, {}}};
                }
                // The backup may be read by whoever may read the database, and by nobody else.
                Platform::copyPermissions(dbPath, partial);
                result = Platform::moveToNewFile(partial, name);
            } catch (const DatabaseFailure& failure) {
                removePartial(partial);
                if (failure.busy())
                    return {name, false, {OpenProblem::Held, {}}};
                if (connection.changedByOthers())
                    return {name, false, {OpenProblem::ChangedWhileOpened, {}}};
                // The copy could not be written (no room, no access): a byte copy could not
                // either. Only a file that the engine cannot read is copied as its bytes.
                if (!failure.notADatabase())
                    return {name, false, notWritten(name, failure.sentence())};
                readable = false;
            } catch (const Failure& notWhole) {
                removePartial(partial);
                return {name, false, {OpenProblem::Other, {notWhole.message()}}};
            }
            if (result != Platform::CopyResult::Copied)
                removePartial(partial);
        }
        if (!readable) {
            // A file that the engine cannot read is copied as its bytes stand: the same bytes
            // from the start of the copy to its end, or none.
            const QByteArray before = Platform::fileStamp(dbPath);
            result = Platform::copyToNewFile(dbPath, name);
            if (result == Platform::CopyResult::Copied && Platform::fileStamp(dbPath) != before) {
                QFile::remove(name);
                return {name, false, {OpenProblem::ChangedWhileOpened, {}}};
            }
        }
        switch (result) {
        case Platform::CopyResult::Copied:
            BackupRecord::add(name, dbPath);
            return {name, true, {}};
        case Platform::CopyResult::Failed:
            return {name, false, {}};
        case Platform::CopyResult::TargetExists:
            break;
        }
    }
    return {stem + QStringLiteral(".bak"), false, {}};
}

namespace {
// The names that backUp gives the backups of the database at databasePath, in its folder: the
// time in the first group, the number of a later copy of the minute in the second.
QRegularExpression backupNames(const QString& databasePath)
{
    const QString stem = QFileInfo(backupStem(databasePath)).fileName();
    return QRegularExpression(
        QStringLiteral("^%1(\\d{10})(?:-(\\d+))?\\.bak$").arg(QRegularExpression::escape(stem)),
        QRegularExpression::CaseInsensitiveOption);
}

// The folder of the database's backups.
QString backupFolder(const QString& databasePath)
{
    return QFileInfo(backupStem(databasePath)).path();
}
} // namespace

bool isBackupName(const QString& path, const QString& databasePath)
{
    if (databasePath.isEmpty()
        || !backupNames(databasePath).match(QFileInfo(path).fileName()).hasMatch())
        return false;
    // In the database's folder, by whatever way of writing it.
    return Platform::samePlace(QFileInfo(path).absolutePath(), backupFolder(databasePath));
}

QString sameAsDatabaseText()
{
    return QStringLiteral("совпадает с текущим состоянием базы");
}

QString otherDatabaseText()
{
    return QStringLiteral("резервная копия другой базы?");
}

QString otherDatabaseReason(const QString& backupPath, const QString& databasePath,
                            const QList<Payer>& databasePayers, QList<Payer>* backupPayers,
                            const BackupRecord::Notes* notes)
{
    const std::optional<QString> madeFrom = notes ? notes->madeFrom(backupPath)
                                                  : BackupRecord::read().madeFrom(backupPath);
    // The backup is opened only where its organisations are asked for or decide.
    QList<Payer> payers;
    if (backupPayers || (!madeFrom && !databasePayers.isEmpty())) {
        try {
            payers = BackupFile(backupPath).payers();
        } catch (const Failure&) {
            // A copy that cannot be read: the restore says why when it is asked for.
        }
    }
    if (backupPayers)
        *backupPayers = payers;
    if (madeFrom) {
        if (Platform::samePlace(*madeFrom, databasePath))
            return QString();
        return QStringLiteral("по записям программы она сделана из базы данных %1").arg(*madeFrom);
    }
    if (sharePayerNumber(payers, databasePayers) == false)
        return QStringLiteral("ни у одной организации в ней нет учетного номера плательщика, "
                              "который есть в базе данных");
    return QString();
}

QList<BackupEntry> findBackups(const QString& databasePath, const Connection* database,
                               const QList<Payer>* databasePayers)
{
    std::optional<BackupRecord::Notes> notes;
    if (databasePayers)
        notes = BackupRecord::read();
    const QDir folder(backupFolder(databasePath));
    const QRegularExpression pattern = backupNames(databasePath);
    QList<BackupEntry> found;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = pattern.match(file.fileName());
        // A regular file only: reading a pipe or a device named as a backup would never end,
        // and a link, or the database by another name, is no copy of it.
        if (!match.hasMatch() || !file.isFile() || file.isSymLink()
            || Platform::sameFile(file.filePath(), databasePath))
            continue;
        // Two digits of the year: the tool's backups are all of this century.
        QDateTime madeAt = QDateTime::fromString(QStringLiteral("20") + match.captured(1),
                                                 QStringLiteral("yyyyMMddHHmm"));
        if (!madeAt.isValid())
            continue;
        const int number = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        const QString path = QDir::toNativeSeparators(file.filePath());
        const bool same = database && database->holdsSameAs(path);
        const QString other = same || !databasePayers
            ? QString()
            : otherDatabaseReason(path, databasePath, *databasePayers, nullptr, &*notes);
        found << BackupEntry{path, madeAt, number, file.size(), same, other};
    }
    std::sort(found.begin(), found.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.madeAt != b.madeAt ? a.madeAt > b.madeAt : a.number > b.number;
    });
    return found;
}

QString BackupEntry::madeAtText() const
{
    QString text = madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (number > 1)
        text += QStringLiteral(" (%1)").arg(number);
    return text;
}

QString BackupEntry::sizeText() const
{
    return QLocale(QLocale::Russian).toString((size + 1023) / 1024) + QStringLiteral(" КБ");
}

QStringList BackupEntry::contents() const
{
    try {
        BackupFile file(path);
        QStringList packs;
        for (const BackupFile::Pack& pack : file.packs()) {
            packs << QStringLiteral("%1: %2 — сотрудников %3")
                         .arg(pack.organization, pack.name)
                         .arg(pack.persons);
        }
        return packs.isEmpty() ? QStringList{QStringLiteral("рабочих пачек ПУ-3 нет")} : packs;
    } catch (const DatabaseFailure& failure) {
        return {QStringLiteral("не читается: ") + failure.sentence()};
    } catch (const Failure& failure) {
        return {QStringLiteral("не читается: ") + failure.message()};
    }
}
