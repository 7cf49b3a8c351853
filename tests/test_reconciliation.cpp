// The reconciliation: its figures against the rows as plain SQL sums them, its file as a
// spreadsheet reads it back, and its window.

#include "gui/ReconciliationWindow.h"
#include "merge/Reconciliation.h"
#include "support/WhenModal.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The file as a spreadsheet reads it: the byte-order mark, then lines of fields divided by ";",
// a field in quotes when it holds a divider, a quote or a line break.
QList<QStringList> readCsv(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The rows of the file from the one after the line that names a table to the next empty one.
QList<QStringList> table(const QList<QStringList>& rows, const QString& name)
{
    QList<QStringList> found;
    bool in = false;
    for (const QStringList& row : rows) {
        if (!in) {
            in = row == QStringList{name};
            continue;
        }
        if (row == QStringList{QString()})
            break;
        found << row;
    }
    return found;
}

double number(const QString& text)
{
    bool ok = false;
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    return ok ? value : qQNaN();
}

// A reconciliation of every kind of row, with texts that a file must quote.
Reconciliation sample()
{
    Reconciliation r;
    r.replacesExperience = true;
    r.before[0] = {100.0, 0, 1.04, 28, 6, 1, 34};
    r.after[0] = {1500.5, 0, 15.0, 420, 90, 15, 510};
    r.pack[0] = {1500.5, 0, 15.0, 420, 90, 15, 510};
    r.before[4][0] = 0.1 + 0.2; // a sum of binary fractions
    r.after[4][0] = 0.3;
    r.pack[11][6] = -12.25;
    using Found = Reconciliation::Found;
    Reconciliation::Person ivanov{
        "3120379A001PB1", "Иванов Иван Иванович", "01", Found::ByNumber, {1, 2, 3, 5}, {4}, 2, {}};
    ivanov.changes << Reconciliation::MonthChange{1, r.before[0], r.after[0]};
    r.persons << ivanov << Reconciliation::Person{"",
                                                  "ООО \"Ромашка\"; филиал",
                                                  "02",
                                                  Found::Created,
                                                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                                  {},
                                                  0,
                                                  {}}
              << Reconciliation::Person{
                     "5111290C003PB7", "Сидоров Пётр", "", Found::Skipped, {}, {}, 0, {}};
    r.untouched << Reconciliation::Untouched{"4050681В002РВ3", "Петрова Мария"};
    return r;
}

} // namespace

class TestReconciliation : public QObject
{
    Q_OBJECT
private slots:
    void amountTexts_data();
    void amountTexts();
    void fileReadsBackWithTheSameFigures();
    void windowShowsAndFilters();
    void windowSavesBesideThePack();
    void windowTellsWhyItCouldNotSave();
};

void TestReconciliation::amountTexts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 42.0 << "42,00";
    QTest::newRow("cents") << 1500.5 << "1500,50";
    QTest::newRow("binary fraction") << 0.1 + 0.2 << "0,30";
    QTest::newRow("negative") << -12.25 << "-12,25";
    QTest::newRow("less than half a cent below zero") << -0.004 << "0,00";
    QTest::newRow("large") << 123456789012.345 << "123456789012,35";
}

void TestReconciliation::amountTexts()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(Reconciliation::amountText(amount), text);
}

void TestReconciliation::fileReadsBackWithTheSameFigures()
{
    const Reconciliation r = sample();
    const QByteArray bytes = r.toCsv();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QStringList> rows = readCsv(bytes);

    // Twelve months and the year, each amount a row of its own.
    const QList<QStringList> totals = table(rows, QStringLiteral("Итоги по месяцам"));
    QCOMPARE(totals.size(), 1 + 13 * Reconciliation::AmountCount);
    QCOMPARE(totals[0].size(), 6);
    for (const QStringList& row : totals.mid(1)) {
        const int m = row[0] == "Год" ? 12 : row[0].toInt() - 1;
        const int a = int(std::find_if(Reconciliation::AmountTitles.begin(),
                                       Reconciliation::AmountTitles.end(),
                                       [&](const char* t) { return row[1] == t; })
                          - Reconciliation::AmountTitles.begin());
        QVERIFY2(m >= 0 && m <= 12 && a < Reconciliation::AmountCount, qPrintable(row.join(';')));
        double before = 0, after = 0, pack = 0;
        for (int month = (m < 12 ? m : 0); month <= (m < 12 ? m : 11); ++month) {
            before += r.before[month][a];
            after += r.after[month][a];
            pack += r.pack[month][a];
        }
        QCOMPARE(number(row[2]), std::round(before * 100) / 100);
        QCOMPARE(number(row[3]), std::round(after * 100) / 100);
        QCOMPARE(number(row[4]), std::round((after - before) * 100) / 100);
        QCOMPARE(number(row[5]), std::round(pack * 100) / 100);
    }
    QVERIFY(totals.contains(QStringList{"5", "Сумма выплат", "0,30", "0,30", "0,00", "0,00"}));
    QVERIFY(totals.contains(QStringList{"Год", "Уплачено взносов плательщиком", "34,00", "510,00",
                                        "476,00", "497,75"}));

    QCOMPARE(table(rows, QStringLiteral("Сотрудники")),
             (QList<QStringList>{
                 {"Номер страхования", "ФИО", "Категория", "Как найден", "Записаны месяцы",
                  "Сохранены месяцы", "Периоды стажа (заменены)"},
                 {"3120379A001PB1", "Иванов Иван Иванович", "01", "найден по номеру", "1-3, 5", "4",
                  "2"},
                 {"", "ООО \"Ромашка\"; филиал", "02", "создан", "1-12", "", "0"},
                 {"5111290C003PB7", "Сидоров Пётр", "", "пропущен: не отмечен как исходящий", "",
                  "", "0"},
             }));
    const QList<QStringList> changes = table(rows, QStringLiteral("Изменения по месяцам"));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].size(), 3 + 2 * Reconciliation::AmountCount);
    QCOMPARE(changes[1].mid(0, 5),
             (QStringList{"3120379A001PB1", "Иванов Иван Иванович", "1", "100,00", "1500,50"}));
    QCOMPARE(
        table(rows, QStringLiteral("Сотрудники рабочей пачки, которых нет в файле пачки")),
        (QList<QStringList>{{"Номер страхования", "ФИО"}, {"4050681В002РВ3", "Петрова Мария"}}));
    QCOMPARE(rows[0], (QStringList{"Сверка", ""}));

    Reconciliation trial = r;
    trial.trial = true;
    QCOMPARE(readCsv(trial.toCsv())[0],
             (QStringList{"Сверка", "Пробный запуск: изменения не сохранены"}));
}

void TestReconciliation::windowShowsAndFilters()
{
    ReconciliationWindow window(sample(), QStringLiteral("/tmp/pack.txt"));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Сверка"));
    QVERIFY(!window.isModal());
    auto* tabs = window.findChild<QTabWidget*>("reconciliationTabs");
    QCOMPARE(tabs->tabText(0), QStringLiteral("Итоги по месяцам"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Сотрудники"));

    // A difference that is not zero is marked; one that rounds to zero is not.
    auto* totals = window.findChild<QTableView*>("monthTotalsView");
    QAbstractItemModel* model = totals->model();
    QCOMPARE(model->rowCount(), 13 * Reconciliation::AmountCount);
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("1400,50"));
    QVERIFY(model->index(0, 4).data(Qt::BackgroundRole).isValid());
    const int may = 4 * Reconciliation::AmountCount;
    QCOMPARE(model->index(may, 0).data().toString(), QStringLiteral("5"));
    QVERIFY(!model->index(may, 4).data(Qt::BackgroundRole).isValid());
    // Sorting by the difference puts the largest last, by its number ("476,00" would come
    // after it by its text).
    totals->sortByColumn(4, Qt::AscendingOrder);
    QCOMPARE(model->index(model->rowCount() - 1, 4).data().toString(), QStringLiteral("1400,50"));

    auto* persons = window.findChild<QTableView*>("personsView");
    auto* filter = window.findChild<QComboBox*>("foundFilter");
    QCOMPARE(persons->model()->rowCount(), 4); // three records and the one not in the file
    const int created = filter->findData(QStringLiteral("создан"));
    QVERIFY(created > 0);
    filter->setCurrentIndex(created);
    QCOMPARE(persons->model()->rowCount(), 1);
    QCOMPARE(persons->model()->index(0, 1).data().toString(),
             QStringLiteral("ООО \"Ромашка\"; филиал"));
    filter->setCurrentIndex(filter->findData(Reconciliation::untouchedText()));
    QCOMPARE(persons->model()->rowCount(), 1);
    QCOMPARE(persons->model()->index(0, 0).data().toString(), QStringLiteral("4050681В002РВ3"));
    filter->setCurrentIndex(0);
    QCOMPARE(persons->model()->rowCount(), 4);
    QCOMPARE(persons->model()->index(0, 7).data().toString(),
             QStringLiteral("1: 100,00 → 1500,50"));

    Reconciliation trial = sample();
    trial.trial = true;
    ReconciliationWindow trialWindow(trial, QString());
    QVERIFY(trialWindow.windowTitle().contains(QStringLiteral("пробный запуск")));
}

void TestReconciliation::windowSavesBesideThePack()
{
    QTemporaryDir dir;
    const QString pack = dir.filePath(QStringLiteral("pack 2019.txt"));
    ReconciliationWindow window(sample(), QDir::toNativeSeparators(pack));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    const QString proposed = QDir::toNativeSeparators(
        dir.filePath(QStringLiteral("pack 2019 - сверка.csv")));
    QCOMPARE(window.proposedFile(), proposed);

    QString shown;
    whenModal([&shown](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        shown = dialog->selectedFiles().value(0);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(window.findChild<QPushButton*>("saveReconciliationButton"), Qt::LeftButton);
    QCOMPARE(QDir::toNativeSeparators(shown), proposed);
    QFile file(proposed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), sample().toCsv());
}

void TestReconciliation::windowTellsWhyItCouldNotSave()
{
    QTemporaryDir dir;
    ReconciliationWindow window(sample(), QString());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QString text;
    whenModal([&text](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            box->accept();
        }
    });
    const QString path = dir.filePath(QStringLiteral("нет такой папки/сверка.csv"));
    QVERIFY(!window.saveTo(path));
    QVERIFY2(text.startsWith(QStringLiteral("Не удалось сохранить файл ") + path),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("сохраните еще раз")));
}

QTEST_MAIN(TestReconciliation)
#include "test_reconciliation.moc"
