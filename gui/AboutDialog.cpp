#include "gui/AboutDialog.h"

#include "core/Maker.h"
#include "core/Platform.h"
#include "db/Connection.h"
#include "report/ReconciliationWorkbook.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QPlainTextEdit* textPage(const QString& objectName, const QString& text)
{
    auto* page = new QPlainTextEdit(text);
    page->setObjectName(objectName);
    page->setReadOnly(true);
    page->setLineWrapMode(QPlainTextEdit::NoWrap);
    page->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return page;
}

} // namespace

QString AboutDialog::noticesText()
{
    const QString beside = Platform::joinPath(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
        QStringLiteral("THIRD-PARTY-NOTICES.txt"));
    if (const QString text = fileText(beside); !text.isEmpty())
        return text;
    return QStringLiteral(
               "Программа использует библиотеки системы, установленные вместе с ней из её пакетов:\n"
               "Qt %1 (GNU LGPL 3.0), SQLite %2 (общественное достояние) и libxlsxwriter %3\n"
               "(лицензия FreeBSD; ее части — под лицензиями zlib, MPL 2.0 и другими).\n"
               "Их лицензии и авторы указаны в файлах copyright их пакетов,\n"
               "например /usr/share/doc/libqt6core6/copyright,\n"
               "/usr/share/doc/libsqlite3-0/copyright и /usr/share/doc/libxlsxwriter4/copyright.\n")
        .arg(QString::fromLatin1(qVersion()), Connection::engineVersion(),
             ReconciliationWorkbook::libraryVersion());
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("О программе"));
    resize(700, 480);

    auto* summary = new QLabel(
        QStringLiteral("<p><b>Объединение пачек ПУ-3</b> (pu3merge), версия %1</p>"
                       "<p>Переносит данные файла пачки ПУ-3 в черновую пачку ПУ-3 базы данных "
                       "программы «ВводДПУ».</p>"
                       "<p>© 2026 pu3merge developers. Программа свободно распространяется на "
                       "условиях лицензии MIT: её текст — на вкладке «Лицензия».</p>"
                       "<p>Программа использует Qt %2 (GNU LGPL 3.0), SQLite %3 (общественное "
                       "достояние) и libxlsxwriter %4 (лицензия FreeBSD); их лицензии и сведения "
                       "о других компонентах — на вкладке «Сторонние компоненты».</p>")
            .arg(QStringLiteral(PU3MERGE_VERSION), QString::fromLatin1(qVersion()),
                 Connection::engineVersion(), ReconciliationWorkbook::libraryVersion()));
    summary->setObjectName(QStringLiteral("aboutSummary"));
    summary->setWordWrap(true);
    summary->setMargin(10);
    summary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("aboutTabs"));
    tabs->addTab(summary, QStringLiteral("О программе"));
    tabs->addTab(textPage(QStringLiteral("licenceText"), fileText(QStringLiteral(":/LICENSE"))),
                 QStringLiteral("Лицензия"));
    tabs->addTab(textPage(QStringLiteral("noticesText"), noticesText()),
                 QStringLiteral("Сторонние компоненты"));

    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"),
                                            QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}
