#include "cli/Command.h"

#include "core/Failure.h"
#include "core/OpenProblem.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "session/Backups.h"
#include "session/MergeSession.h"
#include "session/ReportFile.h"
#include "cli/CommandOptions.h"
#include "cli/CommandResult.h"
#include "cli/Console.h"
#include "cli/InterruptWatch.h"
#include "cli/LogOutput.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

namespace {

using Status = CommandResult::Status;

// An output problem that came too late to undo anything, as the warning that stderr and the
// JSON result show. After a merge that went to its end it says that the merge holds, so that
// nobody runs it again.
QString warningText(const QString& problem, const CommandResult& result)
{
    if (result.status != Status::Done || problem.isEmpty())
        return problem;
    QString tail = problem;
    tail[0] = tail[0].toLower();
    return (result.dryRun ? QStringLiteral("Пробный запуск выполнен до конца, но ")
                          : QStringLiteral("Объединение выполнено и сохранено в базе данных, но "))
        + tail;
}

// A dialog returns full paths; so does the command.
QString fullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The reconciliation's file never takes the place of a file of the merge (ReportFile::whyNot): a
// usage error, found before anything is written.
void refuseReportOver(const CommandOptions& options, const QString& database)
{
    if (options.report.isEmpty())
        return;
    const QString what = ReportFile::whyNot(fullPath(options.report), database,
                                            fullPath(options.pack));
    if (!what.isEmpty())
        throw UsageFailure{(options.check
                                ? QStringLiteral("файл проверки (--report) не может быть ")
                                : QStringLiteral("файл сверки (--report) не может быть "))
                           + what};
}

// A pack file that is the database or one of its files would be read as a pack after the backup
// was made, only to be refused for its format: a usage error instead, found before the database
// is connected to when --db names it, else (dpu.cfg names it) once its lists are read.
void refusePackOver(const CommandOptions& options, const QString& database)
{
    const QString what = ReportFile::whichDatabaseFile(fullPath(options.pack), database);
    if (!what.isEmpty())
        throw UsageFailure{QStringLiteral("файл пачки (--pack) не может быть ") + what};
}

// Writes the reconciliation of a merge that went to its end; a file that cannot be written is a
// warning, since the merge holds. Its name is checked again: a backup made since may have it.
void writeReport(const CommandOptions& options, CommandResult& result,
                 const CommandStreams& streams)
{
    if (options.report.isEmpty())
        return;
    if (result.status != Status::Done || !result.reconciliation) {
        streams.printError(QStringLiteral("Сверка не записана: объединение не выполнено"));
        return;
    }
    const QString path = fullPath(options.report);
    QString problem;
    // Whatever stops the file (even the memory for tens of megabytes of it) is no failure of
    // the merge, which holds: the warning says it, and the log is written out all the same.
    try {
        const ReportFile::Saved saved = ReportFile::save(path, *result.reconciliation);
        problem = saved.failure;
        // What the workbook could not hold as it stands is told as a warning too.
        if (!saved.notice.isEmpty())
            result.warnings.append(saved.notice);
    } catch (const Failure& failure) {
        problem = failureText(failure);
    } catch (const std::bad_alloc&) {
        problem = QStringLiteral("Не хватило памяти для файла %1").arg(path);
    } catch (const std::exception& error) {
        problem = QStringLiteral("Не удалось сохранить файл %1: %2")
                      .arg(path, QString::fromLocal8Bit(error.what()));
    }
    if (problem.isEmpty()) {
        result.report = path;
        return;
    }
    result.warnings.append(warningText(QStringLiteral("Сверка не записана. ") + problem, result));
}

// Makes the organisation and the draft pack of the options current; one that is not there is
// a usage error, since the command was given something that does not exist. An organisation
// without draft packs is no usage error: the merge's own check stops at its empty person list,
// as it does in the window. Run as soon as the database's lists are loaded, before its backup
// is made, so that a usage error is found before anything is written.
void chooseRows(MergeSession& session, const CommandOptions& options)
{
    const Database& database = session.database();
    refuseReportOver(options, database.connection.file());
    const DbList& organizations = database.organizations;
    if (options.organization && !session.chooseOrganizationById(*options.organization))
        throw UsageFailure{
            QStringLiteral("в базе данных нет организации с id %1").arg(*options.organization)};
    if (organizations.rowCount() == 0)
        throw UsageFailure{QStringLiteral("в базе данных нет ни одной организации")};
    const QString organization = QString::number(
        organizations.value(QString(Schema::Organization::Id)).toLongLong());
    if (options.package && !session.choosePackageById(*options.package))
        throw UsageFailure{QStringLiteral("у организации с id %1 нет черновой пачки ПУ-3 с id %2")
                               .arg(organization)
                               .arg(*options.package)};
}

// A --db or --pack that names no file to read stops the command before anything is done: no
// backup is made, and the engine leaves no empty database under a mistyped name. The user is
// told as the window tells a file that does not open, with the reason.
Outcome requireGivenFile(MergeSession& session, const QString& path)
{
    const QString problem = whyNotOpened(path);
    if (problem.isEmpty())
        return Outcome::Done;
    return tellNotOpened(session.dialogs(), session.workLog(), path, problem);
}

// The database path as the command takes it, given or not: without the blanks around it, as the
// window takes a chosen path, and absolute, as a dialog gives it.
QString databasePathOf(const CommandOptions& options)
{
    const QString trimmed = Text::trimmed(options.db).toString();
    return trimmed.isEmpty() ? QString() : fullPath(trimmed);
}

// The organisation and the draft pack current in the database's lists, for the result.
void takeChosenRows(const Database& rows, CommandResult& result)
{
    if (rows.organizations.rowCount() > 0)
        result.organizationId
            = rows.organizations.value(QString(Schema::Organization::Id)).toLongLong();
    if (rows.packages.rowCount() > 0)
        result.packageId = rows.packages.value(QString(Schema::Package::Id)).toLongLong();
}

Outcome merge(MergeSession& session, const CommandOptions& options, CommandResult& result)
{
    // The pack file is opened by its name as it stands.
    const QString& db = result.database;
    if (!db.isEmpty()) {
        if (const Outcome given = requireGivenFile(session, db); given != Outcome::Done)
            return given;
    }
    if (const Outcome given = requireGivenFile(session, fullPath(options.pack));
        given != Outcome::Done)
        return given;
    refusePackOver(options, db);

    // A trial run of the command writes nothing beside the database either.
    DatabaseChoiceSettings choice;
    choice.backUp = !options.dryRun;
    choice.checkLists = [&options](MergeSession& chosen) {
        refusePackOver(options, chosen.database().connection.file());
        chooseRows(chosen, options);
    };
    // Ctrl+C while the backup is copied stops it there, the partial copy removed.
    choice.interrupted = &InterruptWatch::interrupted;
    if (const Outcome opened = session.openDatabase(choice); opened != Outcome::Done)
        return opened;
    // The organisation and the pack that the merge is to use; the result names no other.
    takeChosenRows(session.database(), result);

    if (const Outcome opened = session.openPackFile(); opened != Outcome::Done)
        return opened;

    session.showMonthsToKeep(options.keepMonths);
    MergeSettings settings;
    settings.monthsToKeep = options.keepMonths;
    settings.experienceMode = options.experienceMode;
    settings.dryRun = options.dryRun;
    // The reconciliation costs a little: made only for what asks for it.
    settings.reconcile = options.json || !options.report.isEmpty();
    settings.interrupted = &InterruptWatch::interrupted;
    return session.mergePack(settings);
}

// --restore: the database chosen as for a merge, but without the backup of the choice, since
// the restore makes its own of the state it replaces; then the backup copied into it.
Outcome restore(MergeSession& session, const CommandOptions& options, CommandResult& result)
{
    if (const Outcome given = requireGivenFile(session, result.database); given != Outcome::Done)
        return given;
    DatabaseChoiceSettings choice;
    choice.backUp = false;
    if (const Outcome opened = session.openDatabase(choice); opened != Outcome::Done)
        return opened;
    const QString backup = fullPath(options.restore);
    const Outcome restored = session.restoreBackup(backup);
    if (restored == Outcome::Done)
        result.restoredFrom = backup;
    return restored;
}

// --list-backups: the backups beside the database, newest first, each with what it holds and
// whether it holds what the database holds now; on the output unless the result is JSON. A
// database that is not there is told as for a merge.
Outcome listBackups(MergeSession& session, const CommandStreams& streams,
                    const CommandOptions& options, CommandResult& result)
{
    if (const Outcome given = requireGivenFile(session, result.database); given != Outcome::Done)
        return given;
    result.backups.emplace();
    // Not connected: the database is compared by its name, and nothing is locked. Its
    // organisations are read as a backup is, without a write or a file made beside it; a
    // database that cannot be read so tells nothing of which backups are another's.
    Connection database;
    database.setFile(result.database);
    QList<Payer> payers;
    try {
        Connection reader;
        reader.setFile(result.database);
        reader.connectForReading();
        payers = payersOf(reader);
    } catch (const Failure&) {
    }
    for (const BackupEntry& backup : findBackups(result.database, &database, &payers)) {
        result.backups->append({backup.path, backup.madeAt, backup.size, backup.contents(),
                                backup.sameAsDatabase, backup.otherDatabase});
        if (options.json)
            continue;
        QString text = backup.madeAtText() + QStringLiteral("  ") + backup.path
            + QStringLiteral("  ") + backup.sizeText()
            + (backup.sameAsDatabase ? QStringLiteral("  ") + sameAsDatabaseText() : QString())
            + (backup.otherDatabase.isEmpty() ? QString()
                                              : QStringLiteral("  ") + otherDatabaseText())
            + u'\n';
        if (!backup.otherDatabase.isEmpty())
            text += QStringLiteral("    ") + backup.otherDatabase + u'\n';
        for (const QString& line : result.backups->last().contents)
            text += QStringLiteral("    ") + line + u'\n';
        Console::write(streams.output, text);
    }
    if (result.backups->isEmpty() && !options.json)
        streams.printError(
            QStringLiteral("Рядом с базой данных %1 нет резервных копий").arg(result.database));
    return Outcome::Done;
}

// A file that the check could not read, told already on the error stream: the result's
// message, not told again.
struct ToldFailure : Failure {
    explicit ToldFailure(const QString& told)
        : Failure(Text::withLineFeeds(told))
    { }
};

// --check: the pack file checked as the merge would read it, with the database's organisation
// and draft pack when --db names one (chosen without a backup: the check writes nothing). The
// findings go to the output a line each, then the counts; with --report to a workbook or CSV.
// Done when the file has no error, Stopped when it has; a file that cannot be read is a Failure.
Outcome checkPack(MergeSession& session, const CommandOptions& options, CommandResult& result,
                  const CommandStreams& streams)
{
    if (!result.database.isEmpty()) {
        if (const Outcome given = requireGivenFile(session, result.database);
            given != Outcome::Done)
            throw ToldFailure(given.reason());
        // Read beside the outside program and left as it is: no backup, no journal mode set.
        DatabaseChoiceSettings choice;
        choice.backUp = false;
        choice.readOnly = true;
        // The database (or one of its files) given as the pack file is read as neither.
        refusePackOver(options, result.database);
        choice.checkLists = [&options](MergeSession& chosen) {
            refusePackOver(options, chosen.database().connection.file());
            chooseRows(chosen, options);
        };
        if (const Outcome opened = session.openDatabase(choice); opened != Outcome::Done)
            throw ToldFailure(opened.reason());
        takeChosenRows(session.database(), result);
    } else {
        refuseReportOver(options, QString());
    }
    std::optional<int> keep;
    if (options.keepMonthsGiven)
        keep = options.keepMonths;
    // The file's name as it was given, made absolute, as a dialog gives it.
    QString notChecked;
    std::optional<PackCheck> check = session.checkPackFile(result.pack, keep, {}, &notChecked);
    if (!check)
        throw ToldFailure(notChecked);
    if (!options.json) {
        QString text;
        for (const PackFinding& finding : std::as_const(check->findings))
            text += finding.lineText() + u'\n';
        for (const QString& line : check->summaryLines())
            text += line + u'\n';
        Console::write(streams.output, text);
    }
    if (!options.report.isEmpty()) {
        const QString path = fullPath(options.report);
        const ReportFile::Saved saved = ReportFile::save(path, *check);
        if (!saved.written())
            throw Failure(saved.failure);
        if (!saved.notice.isEmpty())
            result.warnings.append(saved.notice);
        result.report = path;
    }
    const bool errors = check->hasErrors();
    result.check = std::move(check);
    if (!errors)
        return Outcome::Done;
    return Outcome::stopped(QStringLiteral("В файле пачки есть ошибки: объединение остановится "
                                           "на первой из них"));
}

// What the session chose and counted, for the result; a check merges nothing, and counts
// nothing of a merge.
void takeSession(CommandResult& result, const MergeSession& session, bool check)
{
    if (!session.databasePath().isEmpty())
        result.database = session.databasePath();
    result.backup = session.backupPath();
    if (!check)
        result.counts = session.counts();
    result.reconciliation = session.reconciliation();
}

} // namespace

QString Command::name()
{
    return QStringLiteral("pu3merge-cli");
}

QString Command::version()
{
    return QStringLiteral(PU3MERGE_VERSION);
}

int Command::run(const QStringList& arguments, const CommandStreams& streams)
{
    QElapsedTimer clock;
    clock.start();

    CommandOptions options;
    CommandResult result;
    // What the options name, as far as they were read.
    const auto takeOptions = [&] {
        if (!options.pack.isEmpty())
            result.pack = fullPath(options.pack);
        result.database = databasePathOf(options);
        result.keepMonths = options.keepMonths;
        result.experienceMode = options.experienceMode;
        result.dryRun = options.dryRun;
        if (options.check)
            result.counts.reset();
    };
    // Writes out the rest of the log, shows the warnings, prints the JSON result when asked
    // for, and gives the exit status.
    const auto finish = [&](LogOutput* log) {
        if (log) {
            log->close();
            if (!log->warning().isEmpty())
                result.warnings.append(warningText(log->warning(), result));
        }
        for (const QString& warning : std::as_const(result.warnings))
            streams.printError(warning);
        if (options.json) {
            result.seconds = double(clock.elapsed()) / 1000.0;
            if (!Console::write(streams.output, QString::fromUtf8(result.toJson()))
                || std::fflush(streams.output) != 0)
                streams.printError(warningText(
                    failureText(Failure(QStringLiteral("Не удалось вывести итог работы: ")
                                        + Platform::errorText(errno))),
                    result));
        }
        return result.exitCode();
    };

    try {
        options.read(arguments);
    } catch (const UsageFailure& usage) {
        result.status = Status::Usage;
        result.message = usage.text;
        takeOptions();
        streams.printError(QStringLiteral("pu3merge-cli: ") + usage.text
                           + QStringLiteral("\nСправка: pu3merge-cli --help"));
        return finish(nullptr);
    }
    if (options.help) {
        Console::write(streams.output, CommandOptions::usage());
        return 0;
    }
    if (options.version) {
        Console::write(streams.output, name() + u' ' + version() + u'\n');
        return 0;
    }

    takeOptions();

    // Ctrl+C from the start of a merge run on (while the database is opened and backed up, at
    // the questions, during the walk) stops it before anything more is written, undoes the
    // merge and writes out the log. A check, a restore and a list of backups end at once, as
    // a merge does at a second Ctrl+C: the check and the list write nothing, and the engine's
    // journal puts back a restore broken off.
    const bool merging = !options.check && !options.listBackups && options.restore.isEmpty();
    std::optional<InterruptWatch> interrupt;
    if (merging)
        interrupt.emplace();

    TerminalDialogs dialogs(streams);
    if (merging)
        dialogs.interrupted = &InterruptWatch::interrupted;
    dialogs.monthsWarning = options.yes ? TerminalDialogs::Reply::Yes
        : streams.inputIsTerminal       ? TerminalDialogs::Reply::Ask
                                        : TerminalDialogs::Reply::No;
    dialogs.nameConfirmation = options.confirmName.value_or(TerminalDialogs::Reply::Ask);
    dialogs.databasePath = result.database;
    dialogs.packPath = result.pack;

    MergeSession session(dialogs);

    // With --json the output holds the result alone, and the work log goes to the error stream.
    std::FILE* const logStream = options.json ? streams.error : streams.output;
    const bool logOnTerminal = Platform::isTerminal(logStream);
    // A file or a pipe takes the log in large blocks, a few writes for a whole merge (LogOutput
    // writes them out about once a second, and the streams before every question and at the
    // end); a terminal takes it line by line, as the C library gives it one.
    if (!logOnTerminal)
        std::setvbuf(logStream, nullptr, _IOFBF, LogOutput::BufferSize);
    ProgressLine progress(streams.error, Platform::isTerminal(streams.error));
    dialogs.beforeOutput = [&progress] { progress.clear(); };
    LogOutput log(logStream, [&] {
        if (logOnTerminal)
            progress.clear();
    });
    // A check writes nothing, and its findings are its output: the lines of choosing the
    // database stay out of it.
    if (!options.check)
        session.workLog().setSink(&log);
    QObject::connect(&session, &MergeSession::mergeProgress, [&](qint64 done, qint64 total) {
        progress.update(done, total, session.counts().persons);
    });

    try {
        const Outcome outcome = options.check ? checkPack(session, options, result, streams)
            : options.listBackups             ? listBackups(session, streams, options, result)
            : !options.restore.isEmpty()      ? restore(session, options, result)
                                              : merge(session, options, result);
        result.status = outcome == Outcome::Done ? Status::Done : Status::Stopped;
        if (result.status == Status::Stopped)
            result.message = Text::withLineFeeds(outcome.reason());
    } catch (const UsageFailure& usage) {
        progress.clear();
        result.status = Status::Usage;
        result.message = usage.text;
        streams.printError(QStringLiteral("pu3merge-cli: ") + usage.text);
    } catch (const ToldFailure& told) {
        progress.clear();
        result.status = Status::Failed;
        result.message = told.message();
    } catch (const Failure& failure) {
        progress.clear();
        result.status = Status::Failed;
        result.message = failureText(failure);
        if (!result.message.isEmpty())
            streams.printError(result.message);
    } catch (const std::exception& error) {
        progress.clear();
        result.status = Status::Failed;
        result.message = QString::fromLocal8Bit(error.what());
        streams.printError(result.message);
    }
    progress.clear();
    takeSession(result, session, options.check);
    if (options.check)
        return finish(nullptr);
    writeReport(options, result, streams);
    return finish(&log);
}
