/*
 * A QTreeWidget that mirrors a forms::TreeView model. On every model change, render rebuilds all
 * items from the model's roots. Each item stores its node's address in UserRole, and collapsed_
 * carries the user's folds across rebuilds. Selection belongs to the model: highlightSelected puts
 * the highlight back on model_.selected() after any change. Mouse presses, double clicks and keys
 * are turned into onPress and onDoubleClick calls with the node concerned, and the owner of those
 * callbacks changes the model. A node counts as hit only on its icon and label.
 */
#include "ui/DeviceTreeWidget.h"

#include "ui/Bind.h"
#include "ui/ErrorReport.h"
#include "ui/Icons.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace zor::ui {

namespace {

forms::TreeNode* NodeOf(const QTreeWidgetItem* item)
{
    // Reads back the node address that render stored as a quintptr; a null item gives null.
    return item ? reinterpret_cast<forms::TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

MouseButton ButtonOf(Qt::MouseButton b)
{
    // Any button other than right and middle counts as Left.
    return b == Qt::RightButton ? MouseButton::Right : b == Qt::MiddleButton ? MouseButton::Middle : MouseButton::Left;
}

} // namespace

DeviceTreeWidget::DeviceTreeWidget(forms::TreeView& model, std::function<QIcon(int)> images, QWidget* parent)
    : QTreeWidget(parent)
    , model_(model)
    , images_(std::move(images))
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(24, 24));
    setIndentation(27);
    setEditTriggers(NoEditTriggers);
    // A double click does not fold; it reaches onDoubleClick through mouseDoubleClickEvent.
    setExpandsOnDoubleClick(false);
    setSelectionMode(SingleSelection);
    header()->setStretchLastSection(true);
    connect(
        this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { collapsed_.insert(NodeOf(item)); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { collapsed_.erase(NodeOf(item)); });
    // Whatever moves the highlight (a press that selects nothing, a drag),
    // it goes back to the selected node at once.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { highlightSelected(); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { highlightSelected(); });
    Watch(model_, this, [this] { render(); });
}

void DeviceTreeWidget::render()
{
    clear();
    // An addition expands the whole tree; otherwise what the user folded
    // stays folded.
    if (model_.expandRequests() != expandRequests_) {
        expandRequests_ = model_.expandRequests();
        collapsed_.clear();
    }
    // Only nodes present in this rebuild are kept, so addresses of removed nodes drop out of
    // collapsed_.
    std::set<const forms::TreeNode*> stillCollapsed;
    std::function<void(QTreeWidgetItem*, const forms::TreeNode&)> add
        = [&](QTreeWidgetItem* parent, const forms::TreeNode& node) {
              auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
              item->setText(0, qs(node.text()));
              if (node.hint().empty()) {
                  item->setIcon(0, images_(node.imageIndex()));
              } else {
                  // A node with a hint gets the marked icon and the hint as its tool tip.
                  item->setIcon(0, WithDueMark(images_(node.imageIndex())));
                  item->setToolTip(0, qs(node.hint()));
              }
              item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
              for (const auto& child : node.children())
                  add(item, *child);
              const bool folded = collapsed_.count(&node) > 0;
              item->setExpanded(!folded);
              if (folded)
                  stillCollapsed.insert(&node);
          };
    for (const auto& root : model_.roots())
        add(nullptr, *root);
    collapsed_ = std::move(stillCollapsed);
    // clear() dropped the current item, so the model's selection is highlighted again.
    highlightSelected();
    setEnabled(model_.enabled());
}

void DeviceTreeWidget::highlightSelected()
{
    QTreeWidgetItem* item = itemOf(model_.selected());
    // Blocks the widget's signals, so setting the current item does not trigger highlightSelected
    // again through its own connections.
    const QSignalBlocker blocker(this);
    if (item) {
        setCurrentItem(item);
    } else {
        clearSelection();
        setCurrentItem(nullptr);
    }
}

QTreeWidgetItem* DeviceTreeWidget::itemOf(const forms::TreeNode* node) const
{
    // A linear walk over every item; const_cast is needed because the iterator takes a non-const
    // tree.
    for (QTreeWidgetItemIterator it(const_cast<DeviceTreeWidget*>(this)); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

QRect DeviceTreeWidget::hitRect(const forms::TreeNode* node) const
{
    const QTreeWidgetItem* item = itemOf(node);
    if (!item)
        return {};
    const QRect row = visualItemRect(item);
    // The row reaches the right edge; the item itself is the icon, the gap
    // after it and the label.
    const int width = iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0)) + 6;
    return QRect(row.left(), row.top(), std::min(width, row.width()), row.height());
}

forms::TreeNode* DeviceTreeWidget::nodeAt(const QPoint& point) const
{
    forms::TreeNode* node = NodeOf(itemAt(point));
    // A point on the row but to the right of the label gives null, like empty space.
    return node && hitRect(node).contains(point) ? node : nullptr;
}

void DeviceTreeWidget::press(QMouseEvent* event)
{
    forms::TreeNode* node = nodeAt(event->position().toPoint());
    if (onPress)
        Guarded([&] { onPress(ButtonOf(event->button()), node); });
}

void DeviceTreeWidget::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first. Any highlight it moves is put back by the selection signals
    // before press reports the node.
    QTreeWidget::mousePressEvent(event);
    press(event);
}

void DeviceTreeWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press as well.
    QTreeWidget::mouseDoubleClickEvent(event);
    press(event);
    if (onDoubleClick)
        Guarded(onDoubleClick);
}

std::vector<forms::TreeNode*> DeviceTreeWidget::shownDevices() const
{
    std::vector<forms::TreeNode*> shown;
    for (QTreeWidgetItemIterator it(const_cast<DeviceTreeWidget*>(this)); *it; ++it) {
        forms::TreeNode* node = NodeOf(*it);
        // Only level-1 nodes whose parent item is expanded count; roots and deeper nodes are
        // skipped.
        if (node && node->level() == 1 && (*it)->parent() && (*it)->parent()->isExpanded())
            shown.push_back(node);
    }
    return shown;
}

void DeviceTreeWidget::keyPressEvent(QKeyEvent* event)
{
    const std::vector<forms::TreeNode*> shown = shownDevices();
    const auto at = std::find(shown.begin(), shown.end(), model_.selected());
    const bool none = at == shown.end();
    forms::TreeNode* to = nullptr;
    switch (event->key()) {
    case Qt::Key_Down:
        // Example: with shown devices A, B and C and C selected, Down gives C again. That equals
        // the selection, so no press is sent.
        to = none ? (shown.empty() ? nullptr : shown.front()) : (at + 1 == shown.end() ? *at : *(at + 1));
        break;
    case Qt::Key_Up:
        to = none ? (shown.empty() ? nullptr : shown.back()) : (at == shown.begin() ? *at : *(at - 1));
        break;
    case Qt::Key_Home:
        to = shown.empty() ? nullptr : shown.front();
        break;
    case Qt::Key_End:
        to = shown.empty() ? nullptr : shown.back();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter acts as a double click on the selected device: a left press, then onDoubleClick.
        // It needs both callbacks and a shown selection.
        if (!none && onPress && onDoubleClick)
            Guarded([&] {
                onPress(MouseButton::Left, *at);
                onDoubleClick();
            });
        return;
    default:
        // Folding and unfolding with the left and right arrows stay Qt's.
        QTreeWidget::keyPressEvent(event);
        return;
    }
    // onPress decides the new selection. The highlight is then synced with the model and scrolled
    // into view.
    if (to && to != model_.selected() && onPress)
        Guarded([&] { onPress(MouseButton::Left, to); });
    highlightSelected();
    if (QTreeWidgetItem* item = itemOf(model_.selected()))
        scrollToItem(item);
}

} // namespace zor::ui
