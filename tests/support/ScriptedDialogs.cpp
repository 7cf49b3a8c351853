#include "support/ScriptedDialogs.h"

#include <cstdio>

void ScriptedDialogs::expect(Kind kind, Answer answer, const QString& path)
{
    m_script.append({kind, answer, path});
}

ScriptedDialogs::Step ScriptedDialogs::next(Kind kind, const QString& description)
{
    shown.append(description);
    if (m_script.isEmpty() || m_script.first().kind != kind) {
        std::fprintf(stderr, "Unexpected dialog: %s\n", qPrintable(description));
        throw UnexpectedDialog{description};
    }
    return m_script.takeFirst();
}

void ScriptedDialogs::showInformation(const QString& text)
{
    next(Kind::Information, QStringLiteral("Information: ") + text);
}

Answer ScriptedDialogs::askWarning(const QString& text)
{
    return next(Kind::Warning, QStringLiteral("Warning: ") + text).answer;
}

Answer ScriptedDialogs::askConfirmation(const QString& text)
{
    return next(Kind::Confirmation, QStringLiteral("Confirm: ") + text).answer;
}

void ScriptedDialogs::showNotice(const QString& text)
{
    next(Kind::Notice, QStringLiteral("Notice: ") + text);
}

bool ScriptedDialogs::chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                                         QString& chosen)
{
    lastInitialFolder = initialFolder;
    lastFileName = fileName;
    const Step step = next(Kind::DatabaseFile, QStringLiteral("DatabaseFile: ") + fileName);
    if (step.path.isNull())
        return false;
    chosen = step.path;
    return true;
}

bool ScriptedDialogs::choosePackFile(const QString& proposed, QString& chosen)
{
    lastProposedPack = proposed;
    const Step step = next(Kind::PackFile, QStringLiteral("PackFile: ") + proposed);
    if (step.path.isNull())
        return false;
    chosen = step.path;
    return true;
}

bool ScriptedDialogs::openWithShell(const QString& target)
{
    shellOpened.append(target);
    return shellOpens;
}

std::optional<QString> ScriptedDialogs::chooseFileToSave(const QString& caption,
                                                         const QString& proposed,
                                                         const QString& filter)
{
    lastProposedSave = proposed;
    const Step step = next(Kind::FileToSave,
                           QStringLiteral("FileToSave: %1 (%2) %3").arg(caption, filter, proposed));
    if (step.path.isNull())
        return std::nullopt;
    return step.path;
}

void ScriptedDialogs::showWarning(const QString& caption, const QString& text)
{
    next(Kind::WarningBox, QStringLiteral("WarningBox: %1: %2").arg(caption, text));
}

std::optional<int> ScriptedDialogs::pickBackup(const QString& databasePath,
                                               const QList<BackupRow>& backups, int preselected)
{
    lastBackups = backups;
    lastPreselected = preselected;
    next(Kind::BackupPick, QStringLiteral("BackupPick: ") + databasePath);
    const int row = m_picks.takeFirst();
    if (row < 0)
        return std::nullopt;
    return row;
}
