#include "gui/PackCheckWindow.h"

#include "report/FindingsTable.h"
#include "session/ReportFile.h"
#include "gui/ReportSaving.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using Severity = PackFinding::Severity;

// The findings as the grid shows them, the severities marked: an error's in red and bold, a
// warning's in yellow.
class MarkedFindings : public FindingsTable
{
public:
    using FindingsTable::FindingsTable;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount()
            || (role != Qt::BackgroundRole && role != Qt::FontRole))
            return FindingsTable::data(index, role);
        const PackFinding& finding = m_check.findings[index.row()];
        if (index.column() != SeverityColumn)
            return {};
        if (role == Qt::BackgroundRole) {
            if (finding.severity == Severity::Error)
                return QBrush(ErrorBackground);
            if (finding.severity == Severity::Warning)
                return QBrush(WarningBackground);
            return {};
        }
        if (finding.severity == Severity::Error) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }

private:
    // An error stops the merge: the eye finds it first. A warning is marked as the
    // reconciliation marks a change.
    static inline const QColor ErrorBackground{255, 200, 195};
    static inline const QColor WarningBackground{255, 232, 150};
};

namespace {

QPushButton* makeButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    return button;
}

QLabel* makeLabel(const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// What the check is of: the two files on a line each, the rest on one line.
QString headerText(const PackCheck& check)
{
    QStringList lines;
    QStringList rest;
    for (const auto& [label, value] : check.headerLines()) {
        const QString line = label + QStringLiteral(": ") + value;
        if (lines.size() < 2 && rest.isEmpty())
            lines << line;
        else
            rest << line;
    }
    if (!rest.isEmpty())
        lines << rest.join(QStringLiteral("    "));
    return lines.join(u'\n');
}

} // namespace

PackCheckWindow::PackCheckWindow(PackCheck check, Dialogs& dialogs, QWidget* parent)
    : SideWindow(640, parent)
    , m_check(std::move(check))
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("packCheckWindow"));
    resize(960, 560);

    m_headerLabel = makeLabel(QStringLiteral("checkHeaderLabel"));
    m_countsLabel = makeLabel(QStringLiteral("checkCountsLabel"));
    QFont bold = m_countsLabel->font();
    bold.setBold(true);
    m_countsLabel->setFont(bold);
    m_summaryLabel = makeLabel(QStringLiteral("checkSummaryLabel"));
    m_summaryLabel->setWordWrap(true);

    m_filterBox = new QComboBox;
    m_filterBox->setObjectName(QStringLiteral("checkFilterBox"));
    auto* filterLabel = new QLabel(QStringLiteral("По&казать:"));
    filterLabel->setBuddy(m_filterBox);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterBox);
    filterRow->addStretch(1);

    m_findings = new MarkedFindings(m_check, this);
    m_shownFindings = new QSortFilterProxyModel(this);
    m_shownFindings->setSourceModel(m_findings);
    m_shownFindings->setSortRole(FindingsTable::SortRole);
    m_shownFindings->setSortLocaleAware(true);
    // By the severity itself, never by the text shown.
    m_shownFindings->setFilterRole(FindingsTable::SeverityRole);
    m_shownFindings->setFilterKeyColumn(FindingsTable::SeverityColumn);

    // A read-only grid, a row selected as a whole, that Tab leaves (the arrows move inside it).
    m_findingsGrid = new QTableView;
    m_findingsGrid->setObjectName(QStringLiteral("findingsGrid"));
    m_findingsGrid->setModel(m_shownFindings);
    // In the order of the file until a column's title is clicked.
    m_findingsGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_findingsGrid->setSortingEnabled(true);
    m_findingsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_findingsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_findingsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_findingsGrid->setTabKeyNavigation(false);
    m_findingsGrid->setAlternatingRowColors(true);
    m_findingsGrid->setWordWrap(false);
    m_findingsGrid->setTextElideMode(Qt::ElideRight);
    m_findingsGrid->verticalHeader()->hide();
    m_findingsGrid->verticalHeader()->setDefaultSectionSize(m_findingsGrid->fontMetrics().height()
                                                            + 8);
    m_findingsGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // The selected finding whole: the grid's column of sentences cuts them at its edge.
    m_findingLabel = makeLabel(QStringLiteral("findingTextLabel"));
    m_findingLabel->setWordWrap(true);
    m_findingLabel->setMinimumHeight(2 * m_findingLabel->fontMetrics().lineSpacing() + 4);
    m_findingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_noFindingsLabel = new QLabel(QStringLiteral("Замечаний нет"));
    m_noFindingsLabel->setObjectName(QStringLiteral("noFindingsLabel"));
    m_noFindingsLabel->setAlignment(Qt::AlignCenter);
    m_findingsArea = new QStackedWidget;
    m_findingsArea->addWidget(m_findingsGrid);
    m_findingsArea->addWidget(m_noFindingsLabel);

    m_saveButton = makeButton(QStringLiteral("Сохранить…"), QStringLiteral("saveCheckButton"));
    m_closeButton = makeButton(QStringLiteral("Закрыть"), QStringLiteral("closeCheckButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_countsLabel);
    layout->addWidget(m_summaryLabel);
    layout->addLayout(filterRow);
    layout->addWidget(m_findingsArea, 1);
    layout->addWidget(m_findingLabel);
    layout->addLayout(buttons);

    // What the eye reads: the filter, the findings, the buttons.
    setTabOrder(m_filterBox, m_findingsGrid);
    setTabOrder(m_findingsGrid, m_saveButton);
    setTabOrder(m_saveButton, m_closeButton);

    showCheck();
    connect(m_filterBox, &QComboBox::currentIndexChanged, this, &PackCheckWindow::filterFindings);
    connect(m_findingsGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PackCheckWindow::showFinding);
    connect(m_saveButton, &QPushButton::clicked, this, &PackCheckWindow::save);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void PackCheckWindow::setCheck(PackCheck check)
{
    m_check = std::move(check);
    m_findings->refresh();
    showCheck();
}

void PackCheckWindow::showCheck()
{
    const PackCheck& c = m_check;
    const QString file = QFileInfo(c.packPath).fileName();
    setWindowTitle(file.isEmpty() ? QStringLiteral("Проверка файла пачки")
                                  : QStringLiteral("Проверка файла пачки — ") + file);
    m_headerLabel->setText(headerText(c));
    m_countsLabel->setText(c.countsText());
    // The counts are in the line above; the records, how their persons would be found and what
    // an error would do to a merge follow.
    QStringList summary = c.summaryLines();
    summary.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("Итого:")); });
    m_summaryLabel->setText(summary.join(u'\n'));
    m_summaryLabel->setVisible(!summary.isEmpty());

    {
        const QSignalBlocker quiet(m_filterBox);
        m_filterBox->clear();
        m_filterBox->addItem(QStringLiteral("все (%1)").arg(c.findings.size()), QVariant());
        // Only the severities that the check found: a choice never empties the grid.
        const std::pair<Severity, const char*> kinds[] = {{Severity::Error, "ошибки"},
                                                          {Severity::Warning, "предупреждения"},
                                                          {Severity::Note, "сведения"}};
        for (const auto& [severity, title] : kinds) {
            if (const int n = c.count(severity); n > 0)
                m_filterBox->addItem(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(title)).arg(n),
                                     int(severity));
        }
    }
    m_filterBox->setEnabled(!c.findings.isEmpty());
    m_findingsArea->setCurrentWidget(c.findings.isEmpty() ? static_cast<QWidget*>(m_noFindingsLabel)
                                                          : m_findingsGrid);
    // Another check is read in the order of its file again.
    m_findingsGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    filterFindings();

    // The short columns as their texts, the name within reason, the sentence in what is left.
    QHeaderView* columns = m_findingsGrid->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    m_findingsGrid->resizeColumnsToContents();
    m_findingsGrid->setColumnWidth(FindingsTable::Name,
                                   std::min(m_findingsGrid->columnWidth(FindingsTable::Name), 260));
    columns->setSectionResizeMode(FindingsTable::Text, QHeaderView::Stretch);
}

void PackCheckWindow::filterFindings()
{
    const QVariant severity = m_filterBox->currentData();
    // The whole value of the role, not a part of it.
    m_shownFindings->setFilterRegularExpression(
        severity.isValid() ? QStringLiteral("^%1$").arg(severity.toInt()) : QString());
    // The arrows start at the first row; nothing selected, so that its marking shows.
    if (m_shownFindings->rowCount() > 0)
        m_findingsGrid->selectionModel()->setCurrentIndex(m_shownFindings->index(0, 0),
                                                          QItemSelectionModel::NoUpdate);
    showFinding();
}

void PackCheckWindow::showFinding()
{
    const QModelIndex current = m_findingsGrid->currentIndex();
    if (!current.isValid()) {
        m_findingLabel->clear();
        return;
    }
    const int row = m_shownFindings->mapToSource(current).row();
    m_findingLabel->setText(m_check.findings[row].lineText());
}

QString PackCheckWindow::proposedFile() const
{
    return ReportSaving::besidePack(m_check.packPath, QStringLiteral("проверка.xlsx"));
}

void PackCheckWindow::save()
{
    if (const std::optional<QString> path = ReportSaving::ask(
            m_dialogs, QStringLiteral("Сохранить проверку"), proposedFile()))
        saveTo(*path);
}

bool PackCheckWindow::saveTo(const QString& path)
{
    // The pack file or the database is refused: another name is what to do.
    return ReportSaving::save(
        m_dialogs, QStringLiteral("Проверка файла пачки"),
        [&] { return ReportFile::save(path, m_check); },
        QStringLiteral("Сохраните проверку под другим именем."));
}
