#include "gui/LogPane.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

LogPane::LogPane(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

void LogPane::appendEntries(const QStringList& entries)
{
    if (entries.isEmpty())
        return;
    // The batch goes in as one text, one insertion. The document's cost is per block, and a
    // large merge logs ten entries per person, so a block holds up to EntriesPerBlock entries,
    // each after the first behind a line separator: the pane shows it on a line of its own and
    // copies it as one. No entry holds a line break of its own.
    qsizetype length = entries.size();
    for (const QString& entry : std::as_const(entries))
        length += entry.size();
    QString batch;
    batch.reserve(length);
    for (const QString& entry : std::as_const(entries)) {
        if (m_entries > 0)
            batch += m_entries % EntriesPerBlock == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
        batch += entry;
        ++m_entries;
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(batch);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

QStringList LogPane::displayLines() const
{
    // The lines as the pane shows them: an entry wider than the pane gives one line for each
    // of its display lines. Laying every entry out would take seconds after a large merge, so
    // an entry that is surely narrower than the pane is taken whole, and the breaks of the rest
    // are found once for each text (the pane has one font and one width, and entries repeat).
    QStringList lines;
    if (m_entries == 0)
        return lines;
    lines.reserve(m_entries);
    QTextDocument* document = this->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // The width a line may take: the pane's layout gives it to every line it makes.
    qreal width = 0;
    layout->blockBoundingRect(document->begin());
    if (const QTextLayout* first = document->begin().layout(); first && first->lineCount() > 0)
        width = first->lineAt(0).width();
    // The sum of the characters' own widths: shaping may bring them closer, not apart by a
    // tenth of the pane, so below that an entry cannot wrap.
    const qreal surelyFits = width * 0.9;
    const QFontMetricsF metrics(document->defaultFont());
    QHash<char16_t, qreal> advances;
    const auto fitsSurely = [&](QStringView text) {
        if (width <= 0)
            return false;
        qreal sum = 0;
        for (const QChar c : text) {
            if (c.isSurrogate() || c.category() == QChar::Other_Control)
                return false;
            auto advance = advances.constFind(c.unicode());
            if (advance == advances.cend())
                advance = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            sum += *advance;
            if (sum > surelyFits)
                return false;
        }
        return true;
    };
    // An entry on a line of its own is broken as the text alone would be, in the pane's font,
    // options and width.
    const QTextOption option = document->defaultTextOption();
    QHash<QString, QList<std::pair<int, int>>> breaks; // entry -> start and length of each line
    const auto breaksOf = [&](const QString& entry) {
        QTextLayout entryLayout(entry, document->defaultFont());
        entryLayout.setTextOption(option);
        QList<std::pair<int, int>> parts;
        entryLayout.beginLayout();
        for (QTextLine line = entryLayout.createLine(); line.isValid();
             line = entryLayout.createLine()) {
            line.setLineWidth(width);
            parts.append({line.textStart(), line.textLength()});
        }
        entryLayout.endLayout();
        if (parts.isEmpty())
            parts.append({0, int(entry.size())});
        return parts;
    };
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype start = 0; start <= text.size();) {
            qsizetype end = text.indexOf(QChar::LineSeparator, start);
            if (end < 0)
                end = text.size();
            const QStringView entry = QStringView(text).sliced(start, end - start);
            if (fitsSurely(entry)) {
                lines.append(entry.toString());
            } else {
                const QString key = entry.toString();
                auto found = breaks.constFind(key);
                if (found == breaks.cend())
                    found = breaks.insert(key, breaksOf(key));
                for (const auto& [from, count] : *found)
                    lines.append(key.mid(from, count));
            }
            start = end + 1;
        }
    }
    return lines;
}

void LogPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    m_sinceDoubleClick.start();
    m_doubleClickAt = event->position().toPoint();
}

void LogPane::mousePressEvent(QMouseEvent* event)
{
    // The press that follows a double click closely is a triple click: the editor selects the
    // block under it, which may hold several entries; the entry alone is what a user means.
    const QPoint at = event->position().toPoint();
    const bool tripleClick = event->button() == Qt::LeftButton && m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()
        && (at - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
    m_sinceDoubleClick.invalidate();
    QPlainTextEdit::mousePressEvent(event);
    if (tripleClick)
        selectEntryAt(at);
}

void LogPane::selectEntryAt(const QPoint& point)
{
    const int position = cursorForPosition(point).position();
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return;
    const QString text = block.text();
    const int inBlock = position - block.position();
    const qsizetype start = inBlock > 0 ? text.lastIndexOf(QChar::LineSeparator, inBlock - 1) + 1
                                        : 0;
    qsizetype end = text.indexOf(QChar::LineSeparator, inBlock);
    if (end < 0)
        end = text.size();
    QTextCursor cursor(document());
    cursor.setPosition(block.position() + int(start));
    cursor.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}
