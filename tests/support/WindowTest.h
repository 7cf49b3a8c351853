#pragma once

#include "core/Clock.h"
#include "gui/MainWindow.h"
#include "demo/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the tests of the real window share: before each test function, the window as at program
// start, offscreen, over the demo database in a settings folder of its own (APPDATA, with the
// folder of the log), its dialogs answered from a script; after it, the window gone and every
// scripted dialog shown. A test class derives from it and calls setUpWindow from its init and
// tearDownWindow from its cleanup.
class WindowTest : public QObject
{
protected:
    void setUpWindow()
    {
        QApplication::setApplicationName(AppTitle);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("APPDATA", QFile::encodeName(m_dir->path()));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Quorvine")));
        Fixtures::createDatabase(db());
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_form = std::make_unique<MainWindow>(m_dialogs.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void tearDownWindow()
    {
        m_form.reset();
        QVERIFY2(m_dialogs->scriptDone(), "a scripted dialog was not shown");
        m_dialogs.reset();
        m_dir.reset();
        Clock::setNow({});
    }

    // The demo database, and the log file that the window keeps.
    QString db() const
    {
        return QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("data.db")));
    }
    QString logPath() const { return m_dir->filePath(QStringLiteral("Quorvine/log.txt")); }

    // The database chosen through "...", as the user chooses it.
    void openDatabase()
    {
        m_dialogs->expectDatabaseFile(db());
        QTest::mouseClick(WindowControls(*m_form).chooseDatabaseButton, Qt::LeftButton);
        QVERIFY(m_form->session().database().organizations.isOpen());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_form;
};
