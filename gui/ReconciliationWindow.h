#pragma once

#include "core/Dialogs.h"
#include "report/Reconciliation.h"
#include "gui/SideWindow.h"

class QComboBox;
class QLabel;
class QPushButton;
class MonthTotalsTable;
class PersonMonthsTable;
class PersonsTable;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

// "Сверка": what a merge or a trial run did to the draft pack, read at a glance. The month
// totals of one indicator at a time, the twelve months and the year on one screen: before the
// merge, after it, the difference and against the pack file. The persons, a row for each record,
// filtered by how they were found, with the months of the one selected below them. A window of
// its own, not modal and not kept above the main one, so that both can be looked at;
// "Сохранить…" writes the tables to a workbook for Excel or to separated values.
class ReconciliationWindow : public SideWindow
{
    Q_OBJECT
public:
    // dialogs: where the file to save is asked for and a failure to save it told. A window of
    // its own whatever the parent: the main window keeps it apart.
    ReconciliationWindow(Reconciliation reconciliation, Dialogs& dialogs,
                         QWidget* parent = nullptr);

    const Reconciliation& reconciliation() const { return m_reconciliation; }
    // Shows another merge's reconciliation in place of the one shown.
    void setReconciliation(Reconciliation reconciliation);

    // The file proposed by "Сохранить…": a workbook beside the pack file, named after it, and
    // after a trial run named so, that it never takes the place of a real run's.
    QString proposedFile() const;
    // Writes the file, never over one of the merge's own files; on failure tells the user why
    // and gives false.
    bool saveTo(const QString& path);

private:
    void showReconciliation();
    void showIndicator();
    void filterPersons();
    void showPersonMonths();
    void save();

    Reconciliation m_reconciliation;
    Dialogs& m_dialogs;
    QLabel* m_headerLabel;
    QTabWidget* m_tabs;
    QComboBox* m_indicatorChoice;
    QTableView* m_monthTotalsView;
    MonthTotalsTable* m_monthTotals;
    QSortFilterProxyModel* m_shownTotals;
    QTableView* m_personsView;
    PersonsTable* m_persons;
    QSortFilterProxyModel* m_shownPersons;
    QComboBox* m_foundFilter;
    QLabel* m_untouchedLabel;
    QLabel* m_personLabel;
    QTableView* m_personMonthsView;
    PersonMonthsTable* m_personMonths;
    QPushButton* m_saveButton;
    QPushButton* m_closeButton;
};
