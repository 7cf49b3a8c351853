#pragma once

#include "session/Backups.h"

#include <QDialog>

class QDialogButtonBox;
class QTableWidget;

// "Восстановление из резервной копии": the backups found beside the chosen database, newest
// first, each with the time it was made, its size and the draft packs it holds with their
// persons, so that the user can tell them apart; one whose content is the database's as it is
// now says so. The newest that differs is picked to begin with. The user picks one; the caller
// asks once more and restores it.
class RestoreDialog : public QDialog
{
    Q_OBJECT
public:
    RestoreDialog(const QString& databasePath, QList<BackupEntry> backups,
                  QWidget* parent = nullptr);

    // The backups listed, in their order.
    const QList<BackupEntry>& backups() const { return m_backups; }
    // The backup picked; nothing before "Восстановить" is pressed.
    std::optional<BackupEntry> chosen() const;

private:
    QList<BackupEntry> m_backups;
    QTableWidget* m_list;
    QDialogButtonBox* m_buttons;
};
