#pragma once

#include "core/Dialogs.h"
#include "merge/Reconciliation.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class MonthTotalsTable;
class PersonsTable;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

// "Сверка": what a merge or a trial run did to the draft pack, in two read-only grids that sort
// by any column: the month totals before, after and in the pack file, and the persons, filtered
// by how they were found. A window of its own beside the main one, not modal, so that both can
// be looked at; "Сохранить…" writes both tables to a file for a spreadsheet.
class ReconciliationWindow : public QWidget
{
    Q_OBJECT
public:
    // dialogs: where the file to save is asked for and a failure to save it told.
    ReconciliationWindow(Reconciliation reconciliation, Dialogs& dialogs,
                         QWidget* parent = nullptr);

    const Reconciliation& reconciliation() const { return m_reconciliation; }
    // The file proposed by "Сохранить…": beside the pack file, named after it, and after a trial
    // run named so, that it never takes the place of a real run's.
    QString proposedFile() const;
    // Writes the file, never over one of the merge's own files; on failure tells the user why
    // and gives false.
    bool saveTo(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillPersons();
    void filterPersons();
    void save();

    Reconciliation m_reconciliation;
    Dialogs& m_dialogs;
    QTabWidget* m_tabs;
    QTableView* m_monthTotalsView;
    MonthTotalsTable* m_monthTotals;
    QTableView* m_personsView;
    PersonsTable* m_persons;
    QSortFilterProxyModel* m_shownPersons;
    QComboBox* m_foundFilter;
    QLabel* m_untouchedLabel;
    QPushButton* m_saveButton;
    QPushButton* m_closeButton;
};
