/*
 * Paints the exchange log straight from the log, line by line. The pane keeps only the line count,
 * the widest line width painted so far and a whole-line selection. The log's observer reports each
 * new count through linesAdded, which resizes the scroll bars and keeps the view at the end if it
 * was already there. The vertical scroll value is the number of the top line, so painting, hit
 * testing and selection all work in line numbers. The destructor clears the observer so the log
 * stops calling into the pane once it is gone.
 */
#include "ui/LogPane.h"

#include "logs/ExchangeLog.h"
#include "ui/Bind.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace zor::ui {

namespace {

// The room left of the text, as a text edit's document margin.
constexpr int kMargin = 4;

} // namespace

LogPane::LogPane(logs::ExchangeLog& log, QWidget* parent)
    : QAbstractScrollArea(parent)
    , log_(log)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(76);
    viewport()->setCursor(Qt::IBeamCursor);
    // Counts are clamped to INT_MAX because the scroll bars and these fields are int.
    lines_ = static_cast<int>(std::min<size_t>(log_.Lines().LineCount(), INT_MAX));
    updateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    log_.SetObserver([this](size_t lines) { linesAdded(static_cast<int>(std::min<size_t>(lines, INT_MAX))); });
}

LogPane::~LogPane()
{
    log_.SetObserver({});
}

int LogPane::lineHeight() const
{
    // At least 1, so the divisions in visibleLines, paintEvent and lineAt never divide by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int LogPane::visibleLines() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

int LogPane::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void LogPane::linesAdded(int lines)
{
    QScrollBar* bar = verticalScrollBar();
    // Whether the view sits at the bottom is read before the range changes. For example, at value
    // 90 of maximum 90, ten new lines raise the maximum to 100 and the bar follows to 100.
    const bool following = bar->value() >= bar->maximum();
    lines_ = lines;
    updateScrollBars();
    if (following)
        bar->setValue(bar->maximum());
    viewport()->update();
}

void LogPane::updateScrollBars()
{
    const int shown = visibleLines();
    // The range is in lines, not pixels: 100 lines with 20 visible give 0..80, so the last page
    // ends on the last line.
    verticalScrollBar()->setRange(0, std::max(0, lines_ - shown));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    // The horizontal range is in pixels and is built from the widest line painted so far plus the
    // margin on both sides.
    horizontalScrollBar()->setRange(0, std::max(0, widest_ + 2 * kMargin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

QString LogPane::linesText(int first, int last) const
{
    // One string grown in place: a copy of every line is the largest thing
    // the pane ever makes.
    QString text;
    // A first below 0 is read as 0, and a last past the end stops at the last line. A first above
    // last gives an empty string.
    for (int i = std::max(0, first); i <= last && i < lines_; ++i) {
        if (i > std::max(0, first))
            text += '\n';
        text += qs(log_.Lines().Line(static_cast<size_t>(i)));
    }
    return text;
}

QString LogPane::selectedText() const
{
    if (!hasSelection())
        return {};
    return linesText(std::min(anchor_, cursor_), std::max(anchor_, cursor_));
}

void LogPane::selectAll()
{
    if (lines_ == 0)
        return;
    anchor_ = 0;
    cursor_ = lines_ - 1;
    viewport()->update();
}

void LogPane::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void LogPane::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int height = lineHeight();
    const int first = firstVisibleLine();
    // One line more than fully fits is painted, so a partly shown bottom line still appears. With
    // no lines, last is -1 and nothing is painted.
    const int last = std::min(lines_ - 1, first + viewport()->height() / height);
    const int low = std::min(anchor_, cursor_);
    const int high = std::max(anchor_, cursor_);
    const int x = kMargin - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    int widest = widest_;
    for (int i = first; i <= last; ++i) {
        const QString text = qs(log_.Lines().Line(static_cast<size_t>(i)));
        const int y = (i - first) * height;
        const bool selected = hasSelection() && i >= low && i <= high;
        if (selected)
            p.fillRect(0, y, viewport()->width(), height, palette().brush(QPalette::Highlight));
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(x, y + ascent, text);
        widest = std::max(widest, fontMetrics().horizontalAdvance(text));
    }
    // The horizontal range grows with the widest line shown so far, so that
    // no line is ever measured that was not on screen.
    if (widest != widest_) {
        widest_ = widest;
        updateScrollBars();
    }
}

void LogPane::resizeEvent(QResizeEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // As in linesAdded, whether the view was at the bottom is read before the resize changes the
    // range.
    const bool following = bar->value() >= bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (following)
        bar->setValue(bar->maximum());
}

int LogPane::lineAt(int y) const
{
    const int line = firstVisibleLine() + std::max(0, y) / lineHeight();
    // A click below the text lands on the last line. With no lines the result is -1, which is why
    // mousePressEvent checks lines_ first.
    return std::min(line, lines_ - 1);
}

void LogPane::mousePressEvent(QMouseEvent* event)
{
    if (lines_ == 0 || event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int line = lineAt(event->position().toPoint().y());
    // Shift moves only the cursor end from the existing anchor. A plain click, or Shift with
    // nothing selected, starts a new selection at the clicked line.
    if (!(event->modifiers() & Qt::ShiftModifier) || !hasSelection())
        anchor_ = line;
    cursor_ = line;
    viewport()->update();
}

void LogPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !hasSelection())
        return QAbstractScrollArea::mouseMoveEvent(event);
    const int y = event->position().toPoint().y();
    // Dragging past an edge scrolls a line at a time.
    if (y < 0)
        verticalScrollBar()->setValue(firstVisibleLine() - 1);
    else if (y >= viewport()->height())
        verticalScrollBar()->setValue(firstVisibleLine() + 1);
    // A point below the viewport counts as its last row, and one above counts as the top line, so
    // the cursor lands on the line just scrolled into view.
    cursor_ = lineAt(std::min(y, viewport()->height() - 1));
    viewport()->update();
}

void LogPane::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        return copy();
    if (event->matches(QKeySequence::SelectAll))
        return selectAll();
    // Home and End jump to the top or the bottom of the log and leave the selection as it is.
    if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home)
        return verticalScrollBar()->setValue(0);
    if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End)
        return verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    QAbstractScrollArea::keyPressEvent(event);
}

void LogPane::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction("Копировать", this, &LogPane::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* all = menu.addAction("Выделить всё", this, &LogPane::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(lines_ > 0);
    menu.exec(event->globalPos());
}

} // namespace zor::ui
