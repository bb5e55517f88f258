#pragma once
// The button bar by keyboard: every button is reached by Tab, the frequent
// ones have a key of their own (while the main window is active), and a
// button with an arrow opens its menu by F4 or Alt+Down.

#include <QKeySequence>

#include <vector>

class QToolButton;
class QWidget;

namespace zor::ui {

struct ButtonKey {
    QToolButton* button;
    QKeySequence key;
    // The key opens the button's menu rather than pressing it.
    bool opensMenu = false;
};

// bar: the frame the buttons sit in; window: where the keys act.
void AddButtonKeys(QWidget* window, QWidget* bar, const std::vector<ButtonKey>& keys);

} // namespace zor::ui
