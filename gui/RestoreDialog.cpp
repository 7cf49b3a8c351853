/*
 * Shows the backups of a database as a table and lets the user choose one to restore. The
 * constructor fills the rows in the order the caller gives them and enables the restore button
 * while a row is selected; accepting or rejecting only closes the dialog. The caller then asks
 * picked() for the index of the choice in the list it passed in. The dialog itself touches no
 * files. Since the index is simply the table row, the table must stay unsorted.
 */
#include "gui/RestoreDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

RestoreDialog::RestoreDialog(const QString& databasePath, const QList<BackupRow>& backups,
                             int preselected, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("restoreDialog"));
    setWindowTitle(QStringLiteral("Восстановление из резервной копии"));
    resize(760, 420);

    // The text promises the newest first, but nothing here sorts: the caller has to pass backups
    // in that order.
    auto* intro = new QLabel(
        backups.isEmpty()
            ? QStringLiteral("Рядом с базой данных %1 нет резервных копий.")
                  .arg(QDir::toNativeSeparators(databasePath))
            : QStringLiteral("Резервные копии базы данных %1, новые сверху. Выберите копию, "
                             "содержимое которой нужно вернуть в базу данных. Текущее состояние "
                             "базы перед этим будет сохранено в новой резервной копии.")
                  .arg(QDir::toNativeSeparators(databasePath)));
    intro->setWordWrap(true);

    m_list = new QTableWidget(int(backups.size()), 4, this);
    m_list->setObjectName(QStringLiteral("backupList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Сделана"), QStringLiteral("Файл"),
                                       QStringLiteral("Размер"),
                                       QStringLiteral("Рабочие пачки ПУ-3")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the buttons; the arrows move inside it, Enter restores.
    m_list->setTabKeyNavigation(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < backups.size(); ++row) {
        const BackupRow& backup = backups[row];
        // One text for each of the four columns, in the order of the titles above. The packs go
        // one to a line in the last cell, so a backup with three packs makes a row three lines
        // high.
        const QStringList cells{backup.madeAt, backup.fileName, backup.size,
                                backup.packs.join(u'\n')};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Restoring it would undo nothing: shown, but not as one to pick.
            if (backup.sameAsDatabase)
                item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
            // It may be another database's: its first line says so, and it stands out.
            if (backup.otherDatabase) {
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
            }
            m_list->setItem(row, column, item);
        }
        // The size column, aligned only now because its item exists once the inner loop has set
        // it.
        m_list->item(row, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_list->resizeColumnsToContents();
    // After the columns, since the height of wrapped text depends on their width.
    m_list->resizeRowsToContents();

    m_buttons = new QDialogButtonBox(this);
    QPushButton* restore = m_buttons->addButton(QStringLiteral("Восстановить…"),
                                                QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("restoreButton"));
    m_buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelRestoreButton"));
    restore->setEnabled(false);
    // Connected before the preselection below, so that selecting that row enables the button too.
    connect(m_list, &QTableWidget::itemSelectionChanged, this,
            [this, restore] { restore->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    // Any index outside the list means no preselection: with two backups, 0 and 1 select a row, -1
    // and 2 leave the button disabled.
    if (preselected >= 0 && preselected < backups.size())
        m_list->selectRow(preselected);
    m_list->setFocus();
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_buttons);
}

std::optional<int> RestoreDialog::picked() const
{
    const int row = m_list->currentRow();
    // The current row can outlive its selection, as when Ctrl+click deselects it, so both are
    // checked. Before the dialog is accepted, or after a cancel, there is no choice.
    if (result() != Accepted || row < 0 || m_list->selectedItems().isEmpty())
        return std::nullopt;
    return row;
}
