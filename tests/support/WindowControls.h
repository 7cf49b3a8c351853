#pragma once

#include "gui/ListGrid.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

// The rows of a grid's model as they are shown, in its order: the texts of their columns joined
// by "|".
inline QStringList shownRows(const QAbstractItemModel* model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// The main window's controls, found by their object names as a user's script would find them.
// A control that is not there stops the test at once, with its name.
class WindowControls
{
    // First of the members, so that it is set before the controls are looked up.
    QWidget& m_window;

public:
    explicit WindowControls(QWidget& window)
        : m_window(window)
    { }

    QLabel* const databasePathLabel = find<QLabel>("databasePathLabel");
    QLineEdit* const databasePathEdit = find<QLineEdit>("databasePathEdit");
    QPushButton* const chooseDatabaseButton = find<QPushButton>("chooseDatabaseButton");
    QLabel* const packPathLabel = find<QLabel>("packPathLabel");
    QLineEdit* const packPathEdit = find<QLineEdit>("packPathEdit");
    QPushButton* const choosePackButton = find<QPushButton>("choosePackButton");
    QLabel* const keepMonthsLabel = find<QLabel>("keepMonthsLabel");
    QSlider* const keepMonthsSlider = find<QSlider>("keepMonthsSlider");
    QLineEdit* const keepMonthsEdit = find<QLineEdit>("keepMonthsEdit");
    QGroupBox* const experienceModeGroup = find<QGroupBox>("experienceModeGroup");
    QRadioButton* const addExperienceButton = find<QRadioButton>("addExperienceButton");
    QRadioButton* const replaceExperienceButton = find<QRadioButton>("replaceExperienceButton");
    QCheckBox* const saveLogCheck = find<QCheckBox>("saveLogCheck");
    QCheckBox* const trialRunCheck = find<QCheckBox>("trialRunCheck");
    QLabel* const organizationGridLabel = find<QLabel>("organizationGridLabel");
    ListGrid* const organizationGrid = find<ListGrid>("organizationGrid");
    QLabel* const packageGridLabel = find<QLabel>("packageGridLabel");
    ListGrid* const packageGrid = find<ListGrid>("packageGrid");
    ListGrid* const personGrid = find<ListGrid>("personGrid");
    QPlainTextEdit* const logPane = find<QPlainTextEdit>("logPane");
    QPushButton* const mergeButton = find<QPushButton>("mergeButton");
    QPushButton* const helpButton = find<QPushButton>("helpButton");
    QPushButton* const exitButton = find<QPushButton>("exitButton");
    QLabel* const creditLabel = find<QLabel>("creditLabel");
    QLabel* const aboutLink = find<QLabel>("aboutLink");
    QLabel* const restoreLink = find<QLabel>("restoreLink");

private:
    template <typename T> T* find(const char* name) const
    {
        T* control = m_window.findChild<T*>(QLatin1String(name));
        if (!control)
            qFatal("The window has no control named %s", name);
        return control;
    }
};
