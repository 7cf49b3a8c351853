#include "session/MergeSession.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/OpenProblem.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "db/Schema.h"
#include "db/Transaction.h"
#include "pack/PackFormat.h"
#include "merge/PackWalk.h"
#include "report/ReconciliationRecorder.h"
#include "session/BackupRestore.h"
#include "session/Backups.h"
#include "session/DatabaseChoice.h"
#include "session/PackFileChoice.h"
#include "session/ReportFile.h"
#include "session/WorkLogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString MergeSession::noDatabaseChosen()
{
    return QStringLiteral("Не выбран файл программы ВводДПУ с исходными данными");
}

QString MergeSession::noPackFileChosen()
{
    return QStringLiteral("Не выбран файл пачки с новыми данными");
}

QString MergeSession::interruptedText()
{
    return QStringLiteral("Объединение прервано нажатием Ctrl+C");
}

MergeSession::MergeSession(Dialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_dialogs(dialogs)
{ }

MergeSession::~MergeSession() = default;

Outcome MergeSession::refuse(const Refusal& refusal)
{
    if (refusal.told == Refusal::Told::AsNotice)
        m_dialogs.showNotice(refusal.text);
    if (!refusal.logged.isEmpty())
        m_workLog.addLine(refusal.logged);
    return Outcome::stopped(refusal.text);
}

QList<Payer> MergeSession::databasePayers()
{
    // Read as the list holds them: the connection keeps the file to itself.
    QList<Payer> payers;
    const DbList& list = m_database.organizations;
    if (!list.isOpen())
        return payers;
    using namespace Schema::Organization;
    const int title = list.columnIndex(QLatin1String(Title));
    const int tax = list.columnIndex(QLatin1String(TaxPayerNumber));
    const int fund = list.columnIndex(QLatin1String(FundPayerNumber));
    for (int row = 0; row < list.rowCount(); ++row) {
        payers << Payer{DbList::displayText(list.valueAt(row, title)),
                        DbList::displayText(list.valueAt(row, tax)),
                        DbList::displayText(list.valueAt(row, fund))};
    }
    return payers;
}

Outcome MergeSession::requireDatabaseChosen()
{
    if (!m_databasePath.isEmpty())
        return Outcome::Done;
    return refuse(Refusal::shownOnly(noDatabaseChosen()));
}

Outcome MergeSession::openDatabase(const DatabaseChoiceSettings& settings)
{
    try {
        DatabaseChoice choice(m_dialogs, m_workLog, m_database);
        // Not protected: a settings file that cannot be read is a failure for the failure box.
        if (const std::optional<QString> configured = choice.configuredPath()) {
            m_configuredDatabasePath = *configured;
            emit databaseProposed(m_configuredDatabasePath);
        }
        const std::optional<QString> chosen = choice.ask(m_configuredDatabasePath);
        if (!chosen)
            return Outcome::Cancelled;
        m_databasePath = *chosen;
        m_choiceSettings = settings;
        choice.letGoIfChanged(m_databasePath);
    } catch (const StopRequest& request) {
        // The command, without a database to take.
        return Outcome::stopped(request.message());
    }
    return openChosenDatabase(m_choiceSettings);
}

Outcome MergeSession::openChosenDatabase(const DatabaseChoiceSettings& settings)
{
    DatabaseChoice choice(m_dialogs, m_workLog, m_database);
    std::function<void()> checkLists;
    if (settings.checkLists)
        checkLists = [this, &settings] { settings.checkLists(*this); };
    const DatabaseChoice::Opening opening = choice.open(m_databasePath, settings, checkLists);
    m_backupPath = opening.backup.written ? opening.backup.name : QString();
    emit databaseChosen(m_databasePath);
    return choice.report(m_databasePath, opening);
}

Outcome MergeSession::reopenIfChanged()
{
    // A file deleted, or another one moved into its place, is the failure of the merge's
    // transaction, which names it.
    const Connection& connection = m_database.connection;
    if (!connection.isConnected() || connection.fileMoved() || !connection.changedByOthers())
        return Outcome::Done;
    DatabaseChoice(m_dialogs, m_workLog, m_database).letGoChanged(m_databasePath);
    if (const Outcome opened = openChosenDatabase(m_choiceSettings); opened != Outcome::Done)
        return opened;
    // The organisation and the pack were chosen from what the file held before: the user looks
    // at the lists again before anything is written.
    return stop(QStringLiteral(
        "Файл базы данных изменен другой программой, поэтому он открыт заново и списки "
        "перечитаны. Проверьте организацию и пачку и объедините данные снова"));
}

Outcome MergeSession::openPackFile()
{
    PackFileChoice choice(m_dialogs, m_workLog, m_packFile);
    const std::optional<QString> chosen = choice.ask(m_packPath);
    if (!chosen)
        return Outcome::Cancelled;
    // The file of the former choice is let go before anything else, so that it is free for
    // other programs again whatever becomes of the new choice.
    m_packFile.unassign();
    m_packPath = *chosen;
    emit packFileChosen(m_packPath);
    return choice.open(m_packPath);
}

std::optional<PackCheck> MergeSession::checkPackFile(const QString& path,
                                                     std::optional<int> monthsToKeep,
                                                     const PackChecker::Progress& progress,
                                                     QString* notChecked)
{
    const auto told = [notChecked](const QString& text) {
        if (notChecked)
            *notChecked = text;
        return std::nullopt;
    };
    if (path.isEmpty()) {
        m_dialogs.showNotice(noPackFileChosen());
        return told(noPackFileChosen());
    }
    if (const QString problem = whyNotOpened(path); !problem.isEmpty())
        return told(tellNotOpened(m_dialogs, m_workLog, path, problem).reason());
    PackChecker::Settings settings;
    settings.monthsToKeep = monthsToKeep;
    // The organisation and the draft pack that a merge would take, as the lists hold them now:
    // with a database chosen, whatever they hold, since the merge stops on an empty one.
    if (!m_databasePath.isEmpty()) {
        settings.database = &m_database;
        settings.databasePath = m_databasePath;
        if (m_database.connection.isConnected())
            settings.declaredTypes = PackChecker::declaredTypes(m_database.connection);
    }
    std::optional<PackCheck> check;
    try {
        check = PackChecker(settings).check(
            path, PackFile::codePageFor(path, Platform::ansiCodePage()), progress);
    } catch (const InOutError& failure) {
        // Another program holds the file, or it went away since it was chosen.
        return told(
            tellNotOpened(m_dialogs, m_workLog, path, whyNotOpened(path, failure)).reason());
    }
    QString counts = check->countsText();
    counts[0] = counts[0].toLower();
    m_workLog.addLine(QStringLiteral("Проверен файл пачки ") + path + QStringLiteral(": ")
                      + counts);
    return check;
}

Outcome MergeSession::restoreFromBackup()
{
    if (const Outcome chosen = requireDatabaseChosen(); chosen != Outcome::Done)
        return chosen;
    const QList<Payer> payers = databasePayers();
    const QList<BackupEntry> backups = findBackups(m_databasePath, &m_database.connection, &payers);
    QList<BackupRow> rows;
    // The newest that differs from the database is picked to begin with: after a wrong merge,
    // it is the state before it, even when the database was chosen again since. One that may
    // be another database's is never picked for the user.
    int firstToRestore = -1;
    for (const BackupEntry& backup : backups) {
        QStringList packs = backup.contents();
        const bool other = !backup.otherDatabase.isEmpty();
        if (other)
            packs = QStringList{otherDatabaseText(), backup.otherDatabase} + packs;
        if (backup.sameAsDatabase)
            packs.prepend(sameAsDatabaseText());
        else if (firstToRestore < 0 && !other)
            firstToRestore = int(rows.size());
        rows << BackupRow{backup.madeAtText(),   QFileInfo(backup.path).fileName(),
                          backup.sizeText(),     packs,
                          backup.sameAsDatabase, other};
    }
    const std::optional<int> picked = m_dialogs.pickBackup(m_databasePath, rows, firstToRestore);
    if (!picked || *picked < 0 || *picked >= backups.size())
        return Outcome::Cancelled;
    const BackupEntry& backup = backups[*picked];
    const QString question
        = QStringLiteral("Восстановить базу данных\n%1\nиз резервной копии\n%2, сделанной "
                         "%3?\n\nВсе изменения базы данных после этого времени, в том числе "
                         "объединения, будут отменены. Текущее состояние базы данных сначала "
                         "будет сохранено в новой резервной копии, поэтому и восстановление "
                         "можно будет отменить.")
              .arg(m_databasePath, backup.path, backup.madeAtText());
    if (m_dialogs.askConfirmation(question) != Answer::Yes)
        return Outcome::Cancelled;
    return restoreBackup(backup.path);
}

Outcome MergeSession::restoreBackup(const QString& chosenPath)
{
    const QString backupPath = QDir::toNativeSeparators(
        QFileInfo(Text::trimmed(chosenPath).toString()).absoluteFilePath());
    if (m_databasePath.isEmpty())
        return stop(noDatabaseChosen());
    if (!m_database.connection.isConnected())
        return stop(QStringLiteral("База данных %1 не открыта. Выберите ее снова кнопкой «...» "
                                   "(если она открыта в программе ВводДПУ, сначала закройте "
                                   "ВводДПУ) и повторите восстановление")
                        .arg(m_databasePath));
    // The connection would back up and write the file it holds, which nobody reads any more.
    if (m_database.connection.fileMoved())
        return stop(QStringLiteral("База данных %1 не восстановлена: файл базы данных удален, "
                                   "переименован или заменен другим файлом после того, как был "
                                   "открыт. Выберите базу данных снова кнопкой «...» и "
                                   "повторите восстановление")
                        .arg(m_databasePath));
    // The file must be as the tool last left it: its backup below is made through the
    // connection.
    if (const Outcome reopened = reopenIfChanged(); reopened != Outcome::Done)
        return reopened;

    BackupRestore restore(m_dialogs, m_workLog, m_database, m_databasePath);
    if (const Outcome checked = restore.check(backupPath); checked != Outcome::Done)
        return checked;
    if (const Outcome asked = restore.confirmOtherDatabase(backupPath, databasePayers());
        asked != Outcome::Done)
        return asked;
    m_backupPath = restore.keepCurrentState(backupPath);
    return restore.copyIn(backupPath, m_backupPath);
}

// The checks before the walk: the first one that fails ends the run with its notice, and its
// log line once the notice is closed. Nothing is written to the database before the walk.
Outcome MergeSession::mergePack(const MergeSettings& settings)
{
    m_counts = {};
    m_reconciliation.reset();
    // A Ctrl+C while the files were chosen stops the merge before its first question or write.
    if (settings.interrupted && settings.interrupted())
        throw Failure(interruptedText());
    if (const Outcome chosen = requireDatabaseChosen(); chosen != Outcome::Done)
        return chosen;
    if (m_packPath.isEmpty())
        return refuse(Refusal::shownOnly(noPackFileChosen()));
    // Read as a pack, the database or a file of it would be refused only for its format, once
    // the checks before that had passed: it is told for what it is.
    if (const QString what = ReportFile::whichDatabaseFile(m_packPath, m_databasePath);
        !what.isEmpty())
        return refuse(Refusal::shownAndLogged(
            QStringLiteral("Файл пачки %1 не может быть %2. Выберите файл пачки ПУ-3 с "
                           "новыми данными")
                .arg(m_packPath, what)));
    // The lists and the engine's pages must be those of the file as it is now.
    if (const Outcome reopened = reopenIfChanged(); reopened != Outcome::Done)
        return reopened;
    if (m_database.persons.rowCount() == 0)
        return refuse(Refusal::shownAndLogged(
            QStringLiteral("Таблица с данными пуста, объединение невозможно")));
    if (settings.monthsToKeep == 0) {
        const QString warning = QStringLiteral(
                                    "Вы не указали месяцы, данные за которые нужно сохранить.")
            + QStringLiteral("\n\r")
            + QStringLiteral("Все имеющиеся данные будут заменены на новые. Продолжить?");
        // Every month of every person is about to be replaced: only an explicit Yes goes on;
        // a dialog closed without an answer stops as No does.
        if (m_dialogs.askWarning(warning) != Answer::Yes)
            return refuse(Refusal::toldAlready(warning));
    }
    // The payer's registration numbers with the pension fund and with the tax office, as the
    // current organisation holds them: the pack's payer must be one of them.
    const QString fundPayerNumber = m_database.organizations.text(
        QLatin1String(Schema::Organization::FundPayerNumber));
    const QString taxPayerNumber = m_database.organizations.text(
        QLatin1String(Schema::Organization::TaxPayerNumber));
    // The notice and the log word this one differently.
    if (fundPayerNumber.isEmpty() && taxPayerNumber.isEmpty())
        return refuse(Refusal::shownLogging(
            QStringLiteral("Не удалось прочитать учетный номер плательщика"),
            QStringLiteral("В программе ВводДПУ не заполнен учетный номер плательщика")));

    m_packFile.rewind();
    if (!m_packFile.readLine().startsWith(PackFormat::Header::Start))
        return refuse(Refusal::shownAndLogged(QStringLiteral("Файл ") + m_packPath
                                              + QStringLiteral(" имеет неправильный формат")));
    // An empty or blank payer number names no payer: it never matches, not even an
    // organisation's empty number, so that no other payer's data come in.
    const QString payer = PackFormat::payerNumber(m_packFile.readLine());
    if (Text::trimmed(payer).isEmpty() || (payer != fundPayerNumber && payer != taxPayerNumber))
        return refuse(Refusal::shownAndLogged(QStringLiteral(
            "Учетный номер плательщика в исходной и загружаемой пачке не совпадает")));
    m_workLog.addLine(QStringLiteral("Начало загрузки данных. Исходные данные за месяцы ")
                      + monthsText() + QStringLiteral(" будут сохранены"));

    // The whole walk is one transaction: a failure anywhere in it undoes every write of this
    // merge, so the draft pack is never left half old and half new.
    const bool trial = settings.dryRun;
    Transaction transaction(m_database.connection);
    try {
        Reconciliation reconciliation;
        reconciliation.trial = trial;
        reconciliation.databasePath = m_databasePath;
        reconciliation.organization = m_database.organizationTitle();
        reconciliation.packageName = m_database.packageTitle();
        reconciliation.packPath = m_packPath;
        reconciliation.madeAt = Clock::now();
        // The walk's events counted, and recorded for the reconciliation when it is asked for.
        MergeCounter counter(m_counts);
        ReconciliationRecorder recorder(reconciliation);
        WalkObservers recorded{&counter, &recorder};
        WalkObserver& observer = settings.reconcile ? static_cast<WalkObserver&>(recorded)
                                                    : static_cast<WalkObserver&>(counter);
        PackWalk walk(m_database, m_packFile, m_workLog, m_dialogs, observer, settings.monthsToKeep,
                      settings.experienceMode);
        walk.run([&](qint64 done, qint64 total) {
            if (settings.interrupted && settings.interrupted())
                throw Failure(interruptedText());
            emit mergeProgress(done, total);
        });
        // Every line of the walk has reached the user before its writes are kept: one that
        // cannot be shown still undoes them.
        m_workLog.flush();
        if (trial) {
            // The figures must be of the file as it is: not of one copied over it meanwhile.
            transaction.requireUnchanged();
            transaction.rollback();
            // The list held the persons the trial created: it shows what the file holds.
            m_database.loadPersons();
        } else {
            transaction.commit();
        }
        if (settings.reconcile)
            m_reconciliation = std::move(reconciliation);
    } catch (const StopRequest& request) {
        undoMerge(transaction);
        return refuse(Refusal::toldAlready(request.message()));
    } catch (const FileChangedFailure&) {
        // Nothing of the merge reached the file; the connection's pages are of the file as it
        // was, so nothing more is written into it until it is chosen anew.
        undoMerge(transaction, FileState::ChangedByOthers);
        throw Failure(changedDuringMergeText(trial));
    } catch (...) {
        // The engine read pages of a file that another program wrote in place meanwhile (a copy
        // over it): what it then met (pages that do not fit together, rows that break a rule) is
        // of that change. The file is sound, and the user must not be sent to a backup for it.
        if (transaction.changedByOthers()) {
            undoMerge(transaction, FileState::ChangedByOthers);
            throw Failure(changedDuringMergeText(trial));
        }
        undoMerge(transaction);
        throw;
    }
    reportMerge(trial);
    return Outcome::Done;
}

// The summary comes after the commit, so that it tells what the file now holds; a trial run
// says last that nothing was kept.
void MergeSession::reportMerge(bool trial)
{
    m_workLog.addEmptyLine();
    for (const QString& line : m_counts.summaryLines())
        m_workLog.addLine(line);
    if (trial)
        m_workLog.addLine(QStringLiteral("Пробный запуск: изменения не сохранены"));
}

QString MergeSession::changedDuringMergeText(bool trial) const
{
    QString text = (trial ? QStringLiteral("Файл базы данных %1 изменен другой программой во время "
                                           "пробного запуска (например, поверх него скопирован "
                                           "другой файл), поэтому итоги пробного запуска "
                                           "неверны.")
                          : QStringLiteral("Файл базы данных %1 изменен другой программой во время "
                                           "объединения (например, поверх него скопирован другой "
                                           "файл), поэтому объединение в него не записано."))
                       .arg(m_databasePath);
    if (!m_backupPath.isEmpty())
        text += QStringLiteral(" Состояние базы данных на момент ее выбора сохранено в резервной "
                               "копии %1.")
                    .arg(m_backupPath);
    return text + QStringLiteral(" Проверьте файл, выберите его снова и повторите действие");
}

void MergeSession::undoMerge(Transaction& transaction, FileState file)
{
    try {
        transaction.rollback();
        m_workLog.addLine(file == FileState::AsLeft
                              ? QStringLiteral("Изменения этого объединения отменены, база данных "
                                               "не изменилась")
                              : QStringLiteral("Изменения этого объединения в файл базы данных не "
                                               "записаны: файл изменен другой программой"));
    } catch (const Failure& failure) {
        m_workLog.addLine(QStringLiteral("Не удалось отменить изменения этого объединения: ")
                          + failure.message());
    }
    // The list held the persons created by the merge: it shows again what the file holds.
    try {
        m_database.loadPersons();
    } catch (const std::exception&) {
        // The list stays closed; the failure that broke the merge off is the one to show.
    }
}

void MergeSession::chooseOrganization(const ListMove& move)
{
    m_database.organizations.move(move);
}

void MergeSession::choosePackage(const ListMove& move)
{
    m_database.packages.move(move);
}

void MergeSession::choosePerson(const ListMove& move)
{
    m_database.persons.move(move);
}

bool MergeSession::chooseOrganizationById(qlonglong id)
{
    return m_database.organizations.locate({QString(Schema::Organization::Id)}, {id});
}

bool MergeSession::choosePackageById(qlonglong id)
{
    return m_database.packages.locate({QString(Schema::Package::Id)}, {id});
}

void MergeSession::showMonthsToKeep(int months)
{
    m_monthsText = months > 0 ? QStringLiteral("1-") + QString::number(months)
                              : QStringLiteral("0");
    emit monthsTextChanged(m_monthsText);
}

void MergeSession::showHelp()
{
    // The program's own folder, not the current one, which the file dialogs may change, with the
    // system's separators throughout. A program installed on Linux finds it in the data folder
    // beside its bin folder instead.
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    QString path = Platform::joinPath(folder, QStringLiteral("help.doc"));
    const QString installed = QDir::cleanPath(folder
                                              + QStringLiteral("/../share/pu3merge/help.doc"));
    if (!QFileInfo::exists(path) && QFileInfo::exists(installed))
        path = installed;
    // Where no program opens .doc files, the user learns where the help lies, to open it some
    // other way.
    if (!m_dialogs.openWithShell(path)) {
        const QString text = QFileInfo::exists(path)
            ? QStringLiteral("Не удалось открыть справку: нет программы, которая открывает "
                             "файлы .doc (Word, WordPad, LibreOffice). Файл справки: ")
                + path
            : QStringLiteral("Не найден файл справки ") + path;
        m_dialogs.showInformation(text);
        m_workLog.addLine(text);
    }
}

void MergeSession::exitProgram(const std::optional<QStringList>& logLines)
{
    // Saving the log and closing the pack file are one protected block; the lists and the
    // window are closed whatever happened in it, and only then does the failure go on.
    std::exception_ptr failure;
    try {
        if (logLines)
            saveWorkLog(*logLines);
        if (m_packFile.isOpen())
            m_packFile.close();
    } catch (...) {
        failure = std::current_exception();
    }
    m_database.persons.close();
    m_database.packages.close();
    m_database.organizations.close();
    if (failure)
        std::rethrow_exception(failure);
}
