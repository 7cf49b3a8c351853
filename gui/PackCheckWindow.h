#pragma once

#include "core/Dialogs.h"
#include "check/PackCheck.h"
#include "gui/SideWindow.h"

class FindingsTable;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;

// "Проверка файла пачки": what the check of a pack file found, a row a finding in the order of
// the file, filtered by severity, the errors marked. A window of its own, not modal and not
// kept above the main one, so that the pack file can be mended while it stays in sight;
// "Сохранить…" writes the findings to a workbook for Excel or to separated values.
class PackCheckWindow : public SideWindow
{
    Q_OBJECT
public:
    // dialogs: where the file to save is asked for and a failure to save it told. A window of
    // its own whatever the parent: the main window keeps it apart.
    PackCheckWindow(PackCheck check, Dialogs& dialogs, QWidget* parent = nullptr);

    const PackCheck& check() const { return m_check; }
    // Shows another check in place of the one shown, every finding in sight again.
    void setCheck(PackCheck check);

    // The file proposed by "Сохранить…": a workbook beside the pack file, named after it.
    QString proposedFile() const;
    // Writes the file, never over the pack file or the database; on failure tells the user why
    // and gives false.
    bool saveTo(const QString& path);

private:
    void showCheck();
    void filterFindings();
    void showFinding();
    void save();

    PackCheck m_check;
    Dialogs& m_dialogs;
    QLabel* m_headerLabel;
    QLabel* m_countsLabel;
    QLabel* m_summaryLabel;
    QComboBox* m_filterBox;
    QStackedWidget* m_findingsArea;
    QTableView* m_findingsGrid;
    QLabel* m_findingLabel;
    QLabel* m_noFindingsLabel;
    FindingsTable* m_findings;
    QSortFilterProxyModel* m_shownFindings;
    QPushButton* m_saveButton;
    QPushButton* m_closeButton;
};
