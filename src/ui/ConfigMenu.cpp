// "Настройки" of the button bar: the selected detector's configuration
// saved, compared and restored, with the differences in a window of their
// own.

#include "app/TFormMain.h"
#include "ui/Bind.h"
#include "ui/DifferencesWindow.h"
#include "ui/ErrorReport.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"

#include <QMenu>
#include <QToolButton>

namespace zor::ui {

// Turns the button into a menu of the four configuration commands, and lets the configuration
// logic show its differences in a modal window.
void MainWindow::AddConfigMenu(QToolButton* button)
{
    button->setText("Настр.");
    button->setIcon(Icon("save"));
    button->setToolTip("Настройки прибора: сохранить в файл, сравнить, восстановить");
    auto* menu = new QMenu(button);
    menu->setObjectName("MenuConfig");
    // Each entry holds an object name, the form's action that supplies the caption and hint, and
    // the ConfigCommands member to run.
    const struct {
        const char* name;
        forms::Action* action;
        void (ConfigCommands::*handler)();
    } items[] = {
        { "ActSaveConfig", &form_.Config().ActSaveConfig, &ConfigCommands::ActSaveConfigExecute },
        { "ActCompareFile", &form_.Config().ActCompareFile, &ConfigCommands::ActCompareFileExecute },
        { "ActCompareJournal", &form_.Config().ActCompareJournal, &ConfigCommands::ActCompareJournalExecute },
        { "ActRestoreConfig", &form_.Config().ActRestoreConfig, &ConfigCommands::ActRestoreConfigExecute },
    };
    for (const auto& [name, action, handler] : items) {
        QAction* item = menu->addAction(qs(action->caption()));
        item->setObjectName(name);
        item->setToolTip(qs(action->hint()));
        // The member pointer is applied to form_.Config() at click time, so the handler always
        // runs on the current configuration object.
        connect(item, &QAction::triggered, this,
            [this, handler] { Guarded([this, handler] { (form_.Config().*handler)(); }); });
    }
    button->setMenu(menu);
    // InstantPopup opens the menu on any click, since the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    // The configuration logic gets true only when the technician accepts the differences window.
    form_.Config().ShowDifferences = [this](const DifferencesView& v) {
        DifferencesWindow window(v, this);
        return window.exec() == QDialog::Accepted;
    };
}

} // namespace zor::ui
