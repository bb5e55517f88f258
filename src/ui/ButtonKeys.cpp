#include "ui/ButtonKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QToolButton>

namespace zor::ui {

namespace {

// F4 or Alt+Down on a button with a menu opens the menu; Qt's tool button
// takes neither.
class MenuKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || !button->menu() || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F4 && !(key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier))
            return false;
        button->showMenu();
        return true;
    }
};

} // namespace

void AddButtonKeys(QWidget* window, QWidget* bar, const std::vector<ButtonKey>& keys)
{
    auto* menuKeys = new MenuKeys(bar);
    for (QToolButton* b : bar->findChildren<QToolButton*>()) {
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(menuKeys);
    }
    for (const ButtonKey& k : keys) {
        auto* shortcut = new QShortcut(k.key, window);
        QToolButton* button = k.button;
        // A key does what a press of the button would: nothing while the
        // button is disabled or hidden.
        QObject::connect(shortcut, &QShortcut::activated, button, [button, menu = k.opensMenu] {
            if (!button->isEnabled() || !button->isVisible())
                return;
            if (menu)
                button->showMenu();
            else
                button->click();
        });
    }
}

} // namespace zor::ui
