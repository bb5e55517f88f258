/*
 * Implements the forms::Dialogs calls with Qt dialogs, each run modally by exec(). Message and
 * input boxes choose their parent through ownerWindow() and their place through boxPosition(); the
 * file dialogs always belong to the main window. message() maps the kind to an icon and a title
 * and the button set to captioned buttons, then maps the clicked button back to an Answer. Both
 * windows are held as QPointer, so a destroyed window reads as null.
 */
#include "ui/QtDialogs.h"

#include "ui/Bind.h"
#include "ui/FileDialogText.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace zor::ui {

using forms::Answer;
using forms::DialogOwner;
using forms::MessageButtons;
using forms::MessageKind;

namespace {

// Converts each pattern that QtNameFilters yields into a QString for QFileDialog::setNameFilters.
QStringList NameFilters(const std::string& filter)
{
    QStringList filters;
    for (const std::string& f : QtNameFilters(filter))
        filters << qs(f);
    return filters;
}

} // namespace

void QtDialogs::setWindows(QWidget* main, QWidget* lora)
{
    main_ = main;
    lora_ = lora;
}

QWidget* QtDialogs::ownerWindow(DialogOwner owner) const
{
    // A LoRa window that is hidden or gone falls back to the main window as parent.
    if (owner == DialogOwner::Lora && lora_ && lora_->isVisible())
        return lora_;
    return main_;
}

QPoint QtDialogs::boxPosition(DialogOwner owner) const
{
    // Unlike ownerWindow, placement uses the LoRa window even when it is hidden. With no window at
    // all, the box goes to the default point (0,0).
    const QWidget* window = owner == DialogOwner::Lora && lora_ ? lora_.data() : main_.data();
    if (!window)
        return {};
    // Example: a main window whose frame centre is at (640,400) puts the box's top-left corner at
    // (490,350).
    const QPoint shift = owner == DialogOwner::Lora ? QPoint(170, 50) : QPoint(150, 50);
    return window->frameGeometry().center() - shift;
}

Answer QtDialogs::message(DialogOwner owner, MessageKind kind, const std::string& text, MessageButtons buttons)
{
    // Information has no fixed title and takes the main window's title, or none. at() throws
    // std::out_of_range for a kind missing from this map.
    static const std::map<MessageKind, std::pair<QMessageBox::Icon, const char*>> looks {
        { MessageKind::Information, { QMessageBox::NoIcon, nullptr } },
        { MessageKind::Warning, { QMessageBox::Warning, "Предупреждение" } },
        { MessageKind::Error, { QMessageBox::Critical, "Ошибка" } },
        { MessageKind::Confirmation, { QMessageBox::Question, "Подтверждение" } },
    };
    const auto& [icon, title] = looks.at(kind);
    QWidget* parent = ownerWindow(owner);
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title ? QString::fromUtf8(title) : (main_ ? main_->windowTitle() : QString()));
    // Texts may carry names from the system (a program holding a port)
    // that Qt would otherwise take for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(qs(text));

    // Each added button is mapped to its Answer, so the result is read from this map and not from
    // Qt's standard button codes.
    std::map<QAbstractButton*, Answer> answers;
    auto add = [&](const char* caption, QMessageBox::ButtonRole role, Answer answer) {
        QPushButton* b = box.addButton(QString::fromUtf8(caption), role);
        answers[b] = answer;
        return b;
    };
    switch (buttons) {
    case MessageButtons::Ok:
        box.setDefaultButton(add("OK", QMessageBox::AcceptRole, Answer::Ok));
        break;
    case MessageButtons::OkCancel:
        box.setDefaultButton(add("OK", QMessageBox::AcceptRole, Answer::Ok));
        box.setEscapeButton(add("Отмена", QMessageBox::RejectRole, Answer::Cancel));
        break;
    case MessageButtons::YesNo:
        box.setDefaultButton(add("Да", QMessageBox::YesRole, Answer::Yes));
        box.setEscapeButton(add("Нет", QMessageBox::NoRole, Answer::No));
        break;
    case MessageButtons::YesNoDefaultNo: {
        add("Да", QMessageBox::YesRole, Answer::Yes);
        QPushButton* no = add("Нет", QMessageBox::NoRole, Answer::No);
        // With YesNoDefaultNo, Enter and Escape both give No.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        break;
    }
    }
    box.move(boxPosition(owner));
    box.exec();
    // The clicked button is looked up here. If it is not one of the added buttons, the fallback
    // below applies.
    const auto it = answers.find(box.clickedButton());
    if (it != answers.end())
        return it->second;
    // The fallback is Ok for a single-button box, No for the yes/no sets and Cancel for OK/Cancel.
    return buttons == MessageButtons::Ok                                                ? Answer::Ok
        : buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoDefaultNo ? Answer::No
                                                                                        : Answer::Cancel;
}

std::optional<std::string> QtDialogs::inputText(
    forms::DialogOwner owner, const std::string& caption, const std::string& prompt, const std::string& text)
{
    QInputDialog dialog(ownerWindow(owner));
    dialog.setObjectName("InputText");
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.setLabelText(QString::fromStdString(prompt));
    dialog.setTextValue(QString::fromStdString(text));
    // Russian whether or not Qt's translations are installed.
    dialog.setOkButtonText("OK");
    dialog.setCancelButtonText("Отмена");
    // Sizes the dialog to its contents before move() sets its top-left corner.
    dialog.adjustSize();
    dialog.move(boxPosition(owner));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Leading and trailing spaces are trimmed. An empty answer is still returned as a value,
    // unlike a cancel, which gives nullopt.
    return dialog.textValue().trimmed().toStdString();
}

std::optional<std::string> QtDialogs::saveFileName(
    const std::string& filter, const std::string& defaultExt, const std::string& proposed)
{
    QFileDialog dialog(main_);
    dialog.setObjectName("SaveFile");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The patterns stay out of sight, as in the captions the filter gives;
    // an existing file is replaced without asking.
    dialog.setOptions(
        QFileDialog::HideNameFilterDetails | QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(NameFilters(filter));
    // A proposed name is preselected only when one is given.
    if (!proposed.empty())
        dialog.selectFile(qs(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Only the first selected path is used. It is passed with defaultExt to WithDefaultExtension.
    return WithDefaultExtension(ss(dialog.selectedFiles().first()), defaultExt);
}

std::optional<std::string> QtDialogs::openFileName(const std::string& filter)
{
    QFileDialog dialog(main_);
    dialog.setObjectName("OpenFile");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the user pick only a single file that already exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(NameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ss(dialog.selectedFiles().first());
}

} // namespace zor::ui
