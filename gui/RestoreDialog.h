#pragma once

#include "core/Dialogs.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QTableWidget;

// "Восстановление из резервной копии": the backups found beside the chosen database, newest
// first, each with the time it was made, its size and the draft packs it holds with their
// persons, so that the user can tell them apart; one whose content is the database's as it is
// now says so and is shown greyed. The user picks one; the session asks once more and restores
// it.
class RestoreDialog : public QDialog
{
    Q_OBJECT
public:
    // preselected: the row picked to begin with; none when negative.
    RestoreDialog(const QString& databasePath, const QList<BackupRow>& backups, int preselected,
                  QWidget* parent = nullptr);

    // The row picked; nothing before "Восстановить…" is pressed.
    std::optional<int> picked() const;

private:
    QTableWidget* m_list;
    QDialogButtonBox* m_buttons;
};
