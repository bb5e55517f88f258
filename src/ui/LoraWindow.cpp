/*
 * Builds the LoRa dialog over a TFormLora model. A radio group holds integer spin boxes and combo
 * lists, a key group holds masked line edits, and two buttons sit below. Each widget is bound to a
 * field of the model, and each button calls a model handler inside Guarded. The window title
 * follows the model's Caption. Each time the dialog is shown it masks the keys again, sizes itself
 * to its content, centres over the main window, and only then lets the model fill it.
 */
#include "ui/LoraWindow.h"
#include "ui/Fonts.h"

#include "commands/TFormLora.h"
#include "ui/Bind.h"
#include "ui/ErrorReport.h"
#include "ui/Int64SpinBox.h"
#include "ui/WindowPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zor::ui {

namespace {

// Auto-default is off, so the button does not become the dialog's default on focus and Enter does
// not press it. The handler runs inside Guarded.
QPushButton* Button(const char* name, const char* caption, QWidget* parent, std::function<void()> pressed)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    QObject::connect(b, &QPushButton::clicked, parent, [pressed = std::move(pressed)] { Guarded(pressed); });
    return b;
}

QLabel* Caption(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

} // namespace

LoraWindow::LoraWindow(TFormLora& model, QWidget* mainWindow)
    : QDialog(mainWindow,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , model_(model)
    , main_(mainWindow)
{
    setObjectName("TFormLora");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(radioGroup());
    column->addWidget(keyGroup());
    auto* row = new QHBoxLayout;
    row->addWidget(Button("BitBtnDefs", "Исходные", this, [this] { model_.BitBtnDefsClick(); }));
    row->addStretch(1);
    row->addWidget(Button("BitBtnRead", "Читать", this, [this] { model_.BitBtnReadClick(); }));
    column->addLayout(row);
    // With SetFixedSize the dialog keeps its layout's size hint, so it cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    Watch(model_.Caption, this, [this] { setWindowTitle(qs(model_.Caption.text())); });
}

QWidget* LoraWindow::radioGroup()
{
    auto* group = new QGroupBox("RF", this);
    group->setObjectName("GBoxRF");
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    // Each edit is listed with its caption and object name, so the captions land in column 0 and
    // the edits in column 1, row by row.
    const struct {
        const char* label;
        forms::IntSpinEdit& edit;
        const char* name;
    } edits[] = {
        { "Канал 1, Гц:", model_.EditChan1, "EditChan1" },
        { "Канал 2, Гц:", model_.EditChan2, "EditChan2" },
        { "Канал 3, Гц:", model_.EditChan3, "EditChan3" },
        { "Адрес:", model_.EditAddr, "EditAddr" },
        { "Период передачи, сек:", model_.EditPeriod, "EditPeriod" },
    };
    int row = 0;
    for (const auto& e : edits) {
        grid->addWidget(Caption(e.label, group), row, 0);
        auto* edit = new Int64SpinBox(group);
        edit->setObjectName(e.name);
        // Wide enough for ten digits plus room for the spin arrows.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance("8680000000") + 30);
        BindIntSpin(e.edit, edit);
        grid->addWidget(edit, row++, 1);
    }
    // Column 2 is an empty 16 px gap between the edits and the lists in columns 3 and 4.
    grid->setColumnMinimumWidth(2, 16);
    const struct {
        const char* label;
        forms::ComboList& box;
        const char* name;
    } lists[] = {
        { "Ширина канала, КГц:", model_.CBoxBandWidth, "CBoxBandWidth" },
        { "Кодирование:", model_.CBoxCodingRate, "CBoxCodingRate" },
        { "Мощность, дБм:", model_.CBoxPower, "CBoxPower" },
        { "Spreading factor:", model_.CBoxSFactor, "CBoxSFactor" },
    };
    row = 0;
    for (const auto& l : lists) {
        grid->addWidget(Caption(l.label, group), row, 3);
        auto* box = new QComboBox(group);
        box->setObjectName(l.name);
        std::function<void(int)> picked;
        // Only the spreading factor sets its own index and then calls the model's change handler.
        // The other lists pass an empty function to BindCombo.
        if (&l.box == &model_.CBoxSFactor)
            picked = [this](int i) {
                model_.CBoxSFactor.setItemIndex(i);
                model_.CBoxSFactorChange();
            };
        BindCombo(l.box, box, picked);
        grid->addWidget(box, row++, 4);
    }
    // The write button sits in row 4 of the list columns, beside the fifth edit.
    grid->addWidget(
        Button("BitBtnRFWrite", "Записать", group, [this] { model_.BitBtnRFWriteClick(); }), 4, 4, Qt::AlignRight);
    return group;
}

QWidget* LoraWindow::keyGroup()
{
    auto* group = new QGroupBox("LoRaWAN - ABP ключи", this);
    group->setObjectName("GBoxKey");
    auto* grid = new QGridLayout(group);
    const struct {
        const char* label;
        forms::TextField& field;
        const char* name;
    } keys[] = {
        { "Network session key (NwkSKey):", model_.EditNwkSKey, "EditNwkSKey" },
        { "Application session key (AppSKey):", model_.EditAppSKey, "EditAppSKey" },
    };
    // Keys are secrets: masked for whoever looks at the screen, shown on
    // request while the window is open.
    auto* show = new QCheckBox("Показать ключи", group);
    show->setObjectName("CBoxShowKeys");
    showKeys_ = show;
    int row = 0;
    for (const auto& k : keys) {
        grid->addWidget(Caption(k.label, group), row, 0);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(k.name);
        QFont mono(kMonoFace);
        mono.setStyleHint(QFont::Monospace);
        edit->setFont(mono);
        // Room for 32 characters of the monospace face plus 16 px.
        edit->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(32, 'D')) + 16);
        edit->setEchoMode(QLineEdit::Password);
        // Every key edit follows the one checkbox. The connection's context is the edit, so the
        // connection goes away with it.
        connect(show, &QCheckBox::toggled, edit,
            [edit](bool on) { edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
        BindText(k.field, edit);
        grid->addWidget(edit, row++, 1);
    }
    grid->addWidget(show, 2, 0, Qt::AlignLeft);
    grid->addWidget(
        Button("BitBtnABPWrite", "Записать", group, [this] { model_.BitBtnABPWriteClick(); }), 2, 1, Qt::AlignRight);
    return group;
}

void LoraWindow::showEvent(QShowEvent* event)
{
    // Unchecking goes through the toggled connections, so keys left shown the last time are masked
    // again on every showing.
    showKeys_->setChecked(false);
    adjustSize();
    CentreOver(this, main_);
    Guarded([this] { model_.FormShow(); });
    QDialog::showEvent(event);
}

} // namespace zor::ui
