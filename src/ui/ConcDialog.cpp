/*
 * Builds the non-modal, always-on-top concentration window for the TFormDlg model. Each widget is
 * bound to a model field, so texts, captions and the cylinder line follow the model, and the
 * buttons call the model's handlers under Guarded. The cylinder button calls the onCylinder hook
 * that the owner sets. showEvent lets the model fill the form before the window is sized and
 * centred over the main window.
 */
#include "ui/ConcDialog.h"

#include "commands/TFormDlg.h"
#include "ui/Bind.h"
#include "ui/ErrorReport.h"
#include "ui/WindowPlace.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace zor::ui {

ConcDialog::ConcDialog(TFormDlg& model, QWidget* mainWindow)
    : QDialog(mainWindow,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , model_(model)
    , main_(mainWindow)
{
    setObjectName("TFormDlg");
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    // A fixed size lets adjustSize shrink the window when the cylinder line is hidden.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    auto* unit = new QLabel(this);
    unit->setObjectName("LConc");
    BindLabel(model_.LConc, unit);
    auto* edit = new QDoubleSpinBox(this);
    edit->setObjectName("EditConc");
    // Wide enough for a value like "0000,00", plus 30 pixels of margin.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance("0000,00") + 30);
    BindSpin(model_.EditConc, edit);
    auto* ok = new QPushButton(this);
    ok->setObjectName("BtOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("BtCancel");
    Watch(model_.BtOk, ok, [this, ok] { ok->setText(qs(model_.BtOk.text())); });
    Watch(model_.BtCancel, cancel, [this, cancel] { cancel->setText(qs(model_.BtCancel.text())); });
    Watch(model_.Caption, this, [this] { setWindowTitle(qs(model_.Caption.text())); });
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { model_.BtOkClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Guarded([this] { model_.BtCancelClick(); }); });

    grid->addWidget(edit, 0, 0);
    grid->addWidget(unit, 0, 1);
    auto* cylinder = new QPushButton("Баллон...", this);
    cylinder->setObjectName("BtCylinder");
    cylinder->setToolTip("Партия, аттестованная концентрация и срок годности баллона ПГС для журнала");
    // Without an onCylinder hook set, the button does nothing.
    connect(cylinder, &QPushButton::clicked, this, [this] {
        if (onCylinder)
            Guarded(onCylinder);
    });

    auto* fromCylinder = new QLabel(this);
    fromCylinder->setObjectName("LCylinder");
    fromCylinder->setWordWrap(true);
    fromCylinder->setMaximumWidth(260);
    // The cylinder line takes space only when the model has text for it, and the window is
    // re-fitted each time that text changes.
    Watch(model_.LCylinder, fromCylinder, [this, fromCylinder] {
        fromCylinder->setText(qs(model_.LCylinder.text()));
        fromCylinder->setVisible(!model_.LCylinder.text().empty());
        adjustSize();
    });

    grid->addWidget(ok, 1, 0);
    grid->addWidget(cancel, 1, 1);
    grid->addWidget(cylinder, 2, 0, 1, 2);
    grid->addWidget(fromCylinder, 3, 0, 1, 2);
}

void ConcDialog::showEvent(QShowEvent* event)
{
    // FormShow runs before adjustSize, so the size fits the texts the model has just set.
    Guarded([this] { model_.FormShow(); });
    adjustSize();
    CentreOver(this, main_);
    QDialog::showEvent(event);
}

} // namespace zor::ui
