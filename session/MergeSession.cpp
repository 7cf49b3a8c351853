#include "session/MergeSession.h"

#include "core/Failure.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "db/Transaction.h"
#include "merge/PackFormat.h"
#include "merge/PackWalk.h"
#include "session/BackupRestore.h"
#include "session/DatabaseChoice.h"
#include "session/PackFileChoice.h"
#include "session/WorkLogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

MergeSession::MergeSession(Dialogs& d, QObject* parent)
    : QObject(parent)
    , dialogs(d)
{
    logDisplayLines = [this] { return workLog.lines(); };
}

MergeSession::~MergeSession() = default;

Outcome MergeSession::openDatabase()
{
    return DatabaseChoice(*this).choose();
}

Outcome MergeSession::restoreBackup(const QString& backupPath)
{
    return BackupRestore(*this).restore(backupPath);
}

Outcome MergeSession::openPackFile()
{
    return PackFileChoice(*this).choose();
}

// The checks before the walk: the first one that fails ends the run with its notice, and its
// log line once the notice is closed. Nothing is written to the database before the walk.
Outcome MergeSession::mergePack()
{
    m_counts = {};
    m_reconciliation.reset();
    if (databasePath.isEmpty()) {
        dialogs.showNotice(QStringLiteral("Не выбран файл программы ВводДПУ с исходными данными"));
        return Outcome::Stopped;
    }
    if (packPath.isEmpty()) {
        dialogs.showNotice(QStringLiteral("Не выбран файл пачки с новыми данными"));
        return Outcome::Stopped;
    }
    // The lists and the engine's pages must be those of the file as it is now.
    if (DatabaseChoice(*this).reopenIfChanged() != Outcome::Done)
        return Outcome::Stopped;
    if (database.persons.rowCount() == 0) {
        const QString text = QStringLiteral("Таблица с данными пуста, объединение невозможно");
        dialogs.showNotice(text);
        workLog.addLine(text);
        return Outcome::Stopped;
    }
    if (monthsToKeep == 0) {
        const QString warning = QStringLiteral(
                                    "Вы не указали месяцы, данные за которые нужно сохранить.")
            + QStringLiteral("\n\r")
            + QStringLiteral("Все имеющиеся данные будут заменены на новые. Продолжить?");
        // Every month of every person is about to be replaced: only an explicit Yes goes on;
        // a dialog closed without an answer stops as No does.
        if (dialogs.askWarning(warning) != Answer::Yes)
            return Outcome::Stopped;
    }
    // The payer's registration numbers with the pension fund and with the tax office, as the
    // current organisation holds them: the pack's payer must be one of them.
    const QString fundPayerNumber = database.organizations.text(QStringLiteral("unp_fond"));
    const QString taxPayerNumber = database.organizations.text(QStringLiteral("unp_tax"));
    if (fundPayerNumber.isEmpty() && taxPayerNumber.isEmpty()) {
        dialogs.showNotice(QStringLiteral("Не удалось прочитать учетный номер плательщика"));
        workLog.addLine(
            QStringLiteral("В программе ВводДПУ не заполнен учетный номер плательщика"));
        return Outcome::Stopped;
    }

    packFile.rewind();
    if (!packFile.readLine().startsWith(PackFormat::HeaderStart)) {
        const QString text = QStringLiteral("Файл ") + packPath
            + QStringLiteral(" имеет неправильный формат");
        dialogs.showNotice(text);
        workLog.addLine(text);
        return Outcome::Stopped;
    }
    // An empty or blank payer number names no payer: it never matches, not even an
    // organisation's empty number, so that no other payer's data come in.
    const QString payer = PackFormat::payerNumber(packFile.readLine());
    if (Text::trimmed(payer).isEmpty() || (payer != fundPayerNumber && payer != taxPayerNumber)) {
        const QString text = QStringLiteral(
            "Учетный номер плательщика в исходной и загружаемой пачке не совпадает");
        dialogs.showNotice(text);
        workLog.addLine(text);
        return Outcome::Stopped;
    }
    workLog.addLine(QStringLiteral("Начало загрузки данных. Исходные данные за месяцы ")
                    + monthsText() + QStringLiteral(" будут сохранены"));

    // The whole walk is one transaction: a failure anywhere in it undoes every write of this
    // merge, so the draft pack is never left half old and half new. A trial run is what was
    // armed when the walk began, to its end.
    const bool trial = dryRun;
    Transaction transaction(database.connection);
    try {
        Reconciliation reconciliation;
        reconciliation.trial = trial;
        reconciliation.databasePath = databasePath;
        reconciliation.packPath = packPath;
        PackWalk walk(database, packFile, workLog, dialogs, monthsToKeep, experienceMode, m_counts);
        if (reconcile)
            walk.setReconciliation(&reconciliation);
        walk.run([this](qint64 done, qint64 total) { emit mergeProgress(done, total); });
        // Every line of the walk has reached the user before its writes are kept: one that
        // cannot be shown still undoes them.
        workLog.flush();
        if (trial) {
            // The figures must be of the file as it is: not of one copied over it meanwhile.
            transaction.requireUnchanged();
            transaction.rollback();
            // The list held the persons the trial created: it shows what the file holds.
            database.loadPersons();
        } else {
            transaction.commit();
        }
        if (reconcile)
            m_reconciliation = std::move(reconciliation);
    } catch (const StopRequest&) {
        undoMerge(transaction);
        return Outcome::Stopped;
    } catch (const FileChangedFailure&) {
        // Nothing of the merge reached the file; the connection's pages are of the file as it
        // was, so nothing more is written into it until it is chosen anew.
        undoMerge(transaction, FileState::ChangedByOthers);
        throw Failure(changedDuringMergeText(trial));
    } catch (...) {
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
    workLog.addEmptyLine();
    for (const QString& line : m_counts.summaryLines())
        workLog.addLine(line);
    if (trial)
        workLog.addLine(QStringLiteral("Пробный запуск: изменения не сохранены"));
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
                       .arg(databasePath);
    if (!backupPath.isEmpty())
        text += QStringLiteral(" Состояние базы данных на момент ее выбора сохранено в резервной "
                               "копии %1.")
                    .arg(backupPath);
    return text + QStringLiteral(" Проверьте файл, выберите его снова и повторите действие");
}

void MergeSession::undoMerge(Transaction& transaction, FileState file)
{
    try {
        transaction.rollback();
        workLog.addLine(file == FileState::AsLeft
                            ? QStringLiteral("Изменения этого объединения отменены, база данных "
                                             "не изменилась")
                            : QStringLiteral("Изменения этого объединения в файл базы данных не "
                                             "записаны: файл изменен другой программой"));
    } catch (const Failure& failure) {
        workLog.addLine(QStringLiteral("Не удалось отменить изменения этого объединения: ")
                        + failure.message());
    }
    // The list held the persons created by the merge: it shows again what the file holds.
    try {
        database.loadPersons();
    } catch (const std::exception&) {
        // The list stays closed; the failure that broke the merge off is the one to show.
    }
}

void MergeSession::showMonthsToKeep()
{
    const int n = monthsToKeep;
    m_monthsText = n > 0 ? QStringLiteral("1-") + QString::number(n) : QStringLiteral("0");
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
    if (!dialogs.openWithShell(path)) {
        const QString text = QFileInfo::exists(path)
            ? QStringLiteral("Не удалось открыть справку: нет программы, которая открывает "
                             "файлы .doc (Word, WordPad, LibreOffice). Файл справки: ")
                + path
            : QStringLiteral("Не найден файл справки ") + path;
        dialogs.showInformation(text);
        workLog.addLine(text);
    }
}

void MergeSession::exitProgram()
{
    // Saving the log and closing the pack file are one protected block; the lists and the
    // window are closed whatever happened in it, and only then does the failure go on.
    std::exception_ptr failure;
    try {
        if (keepLog)
            saveWorkLog(logDisplayLines());
        if (packFile.isOpen())
            packFile.close();
    } catch (...) {
        failure = std::current_exception();
    }
    database.persons.close();
    database.packages.close();
    database.organizations.close();
    if (failure)
        std::rethrow_exception(failure);
}
