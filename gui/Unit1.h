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
class QPlainTextEdit;
class QPushButton;
class QSlider;
class WindowDialogs;

inline const QString AppTitle = QStringLiteral("Объединение пачек ПУ-3");

// The main window: the controls over one MergeSession, and the nine handlers that run its
// operations. A failure that an operation does not catch ends the handler and is shown in
// the failure box.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // With no dialogs given, the window's own real dialogs are used.
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    MergeSession& session() { return *m_session; }
    // The window's own dialogs; null when dialogs were given.
    WindowDialogs* windowDialogs() { return m_windowDialogs.get(); }

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* Button2;
    QLabel* Label3;
    ListGrid* DBGrid2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPlainTextEdit* Memo1;
    QSlider* TrackBar1;
    QLineEdit* Edit3;
    QCheckBox* CheckBox1;
    QPushButton* Button5;
    QLabel* Label4;
    QLabel* Label5;
    QGroupBox* RadioGroup1;
    QLabel* Label6;
    ListGrid* DBGrid1;
    ListGrid* DBGrid3;
    QLabel* Label7;

    void Button1Click();
    void Button5Click();
    void Button2Click();
    void Button3Click();
    void TrackBar1Change();
    void Label5Click();
    void Button4Click();
    // The browse chain's two reactions, LoadPackages and LoadPersons, are the database's own
    // (db/Database.h): the command needs them as much as the window.

private:
    void createControls();
    void connectControls();
    // Runs a handler's work; a failure it raises goes to the failure box.
    void runHandler(const std::function<void()>& work);
    void appendToLogPane(const QString& line);
    void flushLogPane();
    QStringList logPaneLines();
    void showBoxes();

    std::unique_ptr<WindowDialogs> m_windowDialogs;
    std::unique_ptr<MergeSession> m_session;
    QButtonGroup* m_experienceButtons = nullptr;
    QStringList m_pendingLog; // work log lines not yet in the pane
    int m_logPaneLines = 0;
};

// The one main window of the program.
extern TForm1* Form1;
