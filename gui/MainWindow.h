#pragma once

#include "session/MergeSession.h"

#include <QWidget>

#include <functional>
#include <memory>

class Dialogs;
class ListGrid;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class LinkLabel;
class LogPane;
class PackCheckWindow;
class ReconciliationWindow;
class QPushButton;
class QSlider;
class WindowDialogs;

inline const QString AppTitle = QStringLiteral("Объединение пачек ПУ-3");

// The main window: the controls over one MergeSession, and the handlers that run its
// operations. A failure that an operation does not catch ends the handler and is shown in
// the failure box.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // With no dialogs given, the window's own real dialogs are used.
    explicit MainWindow(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    MergeSession& session() { return *m_session; }
    // The window's own dialogs; null when dialogs were given.
    WindowDialogs* windowDialogs() { return m_windowDialogs.get(); }

    // The handlers of the window's controls, one for each action.
    void chooseDatabase();
    void choosePackFile();
    void merge();
    void showHelp();
    void exitProgram();
    void keepMonthsChanged();
    void showAbout();
    // "Восстановить из резервной копии…": the backups of the chosen database listed, one picked,
    // confirmed and restored.
    void restoreFromBackup();
    // "Сверка…": the last merge's reconciliation shown again, where the window was.
    void showReconciliation();
    // "Проверить файл пачки": the chosen pack file read as the merge would read it, writing
    // nothing, and what was found shown in its window beside this one.
    void checkPackFile();
    // The browse chain's two reactions, loadPackages and loadPersons, are the database's own
    // (db/Database.h): the command needs them as much as the window.

    // The work log as the pane shows it, a line a display line: what the log file receives.
    QStringList logPaneLines();
    // The window of the last merge's reconciliation, shown or closed; null when there is none
    // (no merge yet, or the database was chosen or restored since).
    ReconciliationWindow* reconciliationWindow() { return m_reconciliationWindow.get(); }
    // The window of the last check of the pack file, shown or closed; null before the first.
    PackCheckWindow* packCheckWindow() { return m_packCheckWindow.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls, each found by tests under its member's name as its object name.
    QLineEdit* m_databasePathEdit = nullptr;
    QPushButton* m_chooseDatabaseButton = nullptr;
    QLineEdit* m_packPathEdit = nullptr;
    QPushButton* m_choosePackButton = nullptr;
    QSlider* m_keepMonthsSlider = nullptr;
    QLineEdit* m_keepMonthsEdit = nullptr;
    QGroupBox* m_experienceModeGroup = nullptr;
    QCheckBox* m_saveLogCheck = nullptr;
    QCheckBox* m_trialRunCheck = nullptr;
    ListGrid* m_organizationGrid = nullptr;
    ListGrid* m_packageGrid = nullptr;
    ListGrid* m_personGrid = nullptr;
    LogPane* m_logPane = nullptr;
    QPushButton* m_mergeButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    LinkLabel* m_aboutLink = nullptr;
    LinkLabel* m_restoreLink = nullptr;
    LinkLabel* m_reconciliationLink = nullptr;
    LinkLabel* m_checkPackLink = nullptr;

    void createControls();
    void connectControls();
    // Runs a handler's work; a failure it raises goes to the failure box.
    void runHandler(const std::function<void()>& work);
    void appendToLogPane(const QString& line);
    void flushLogPane();
    void showTrialRunArmed();
    // A merge's reconciliation in its window: one window, beside this one, its content replaced
    // by each merge.
    void showReconciliation(const Reconciliation& reconciliation);
    void forgetReconciliation();
    // A check in its window: one window, beside this one, its content replaced by each check.
    void showPackCheck(PackCheck check);

    std::unique_ptr<WindowDialogs> m_windowDialogs;
    std::unique_ptr<MergeSession> m_session;
    QButtonGroup* m_experienceButtons = nullptr;
    QStringList m_pendingLog; // work log lines not yet in the pane
    std::unique_ptr<ReconciliationWindow> m_reconciliationWindow;
    std::unique_ptr<PackCheckWindow> m_packCheckWindow;
};
