/*
 * Builds the device panel's five sections: gas, parameters, line, current output and the exchange
 * log. Each section is a widget from its own method, and the Rows helper places label, field and
 * unit into a grid. Each widget is bound to its model in TFormMain's Panel. Each field gets an
 * object name taken from the preceding name() call. Write buttons and some pickers call
 * TFormMain's handlers directly. After the sections exist, bindPanelState ties the panel caption
 * and the first four sections' enabled and visible state to three models; the log section is left
 * out of this.
 */
#include "ui/DevicePanelView.h"

#include "app/TFormMain.h"
#include "ui/Bind.h"
#include "ui/BoundedSpinBox.h"
#include "ui/LogPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace zor::ui {

namespace {

// Builds the rows of a section: label, field and unit, bound to the models.
class Rows {
public:
    // The grid becomes the section's layout, so every widget added through it is placed in that
    // section.
    explicit Rows(QWidget* section)
        : grid_(new QGridLayout(section))
    {
        grid_->setContentsMargins(6, 4, 6, 4);
        grid_->setHorizontalSpacing(4);
        grid_->setVerticalSpacing(3);
    }
    QGridLayout* grid() const { return grid_; }

    QLabel* label(forms::Label& model, int row, int column, int span = 1)
    {
        auto* w = new QLabel(grid_->parentWidget());
        BindLabel(model, w);
        grid_->addWidget(w, row, column, 1, span);
        return w;
    }
    // A unit label keeps room for the longest unit text.
    QLabel* unit(forms::Label& model, int row, int column)
    {
        QLabel* w = label(model, row, column);
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance("мгм/м3") + 4);
        return w;
    }
    QLineEdit* reading(forms::TextField& model, int row, int column)
    {
        auto* w = new QLineEdit(grid_->parentWidget());
        // name_ is not reset after use, so each field takes whatever name the last name() call
        // set.
        w->setObjectName(QString::fromUtf8(name_));
        w->setAlignment(Qt::AlignRight);
        // The width is fixed from a sample of a negative five-digit reading with two decimals,
        // plus 12 pixels. The column then keeps its width as the values change.
        w->setFixedWidth(w->fontMetrics().horizontalAdvance("-00000,00") + 12);
        BindText(model, w);
        grid_->addWidget(w, row, column);
        return w;
    }
    QDoubleSpinBox* spin(forms::SpinEdit& model, int row, int column)
    {
        auto* w = new BoundedSpinBox(grid_->parentWidget());
        w->setObjectName(QString::fromUtf8(name_));
        // Also fixed from a sample value, with a wider 30-pixel margin than the readings.
        w->setFixedWidth(w->fontMetrics().horizontalAdvance("00000,00") + 30);
        BindSpin(model, w);
        w->follow(model);
        grid_->addWidget(w, row, column);
        return w;
    }
    QComboBox* combo(forms::ComboList& model, int row, int column, std::function<void(int)> picked = {}, int span = 1)
    {
        auto* w = new QComboBox(grid_->parentWidget());
        w->setObjectName(QString::fromUtf8(name_));
        // picked is empty by default, as for the line section's lists, and is passed on to
        // BindCombo as given.
        BindCombo(model, w, std::move(picked));
        grid_->addWidget(w, row, column, 1, span);
        return w;
    }
    // The object name of the next field.
    Rows& name(const char* n)
    {
        // Returns the helper itself, so the name and the field it belongs to are written in one
        // chained call.
        name_ = n;
        return *this;
    }

private:
    QGridLayout* grid_;
    const char* name_ = "";
};

QToolButton* WriteButton(PanelButton& model, const char* name, QWidget* parent, Gesture pressed)
{
    auto* w = new QToolButton(parent);
    w->setObjectName(name);
    w->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The caption's own width plus 24 pixels, so the caption is not cut when the panel narrows.
    w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QString::fromStdString(model.caption())) + 24);
    BindActionButton(model, { model.action() }, w, ButtonLook { false, {} }, std::move(pressed), model.caption());
    return w;
}

} // namespace

DevicePanelView::DevicePanelView(TFormMain& form, QWidget* parent)
    : ToolPanel(QString(), parent)
    , form_(form)
{
    setObjectName("DevPanel");
    DevicePanel& p = form.Panel;
    // This order must match the model's Sections indices. Only index 4, the log, is added with 1
    // in place of 0.
    QWidget* contents[] = { gasSection(), parameterSection(), lineSection(), currentSection(), logSection() };
    for (size_t i = 0; i < sections_.size(); ++i) {
        sections_[i] = addSection(qs(p.Sections[i].text()), contents[i], i == 4 ? 1 : 0);
        QLabel* caption = sectionCaption(sections_[i]);
        // The section captions are models too: the gas section names the gas.
        Watch(p.Sections[i], caption, [&model = p.Sections[i], caption] { caption->setText(qs(model.text())); });
    }
    // Called only after sections_ is filled, because render indexes sections_[0] to [3].
    bindPanelState();
}

void DevicePanelView::bindPanelState()
{
    // The panel's caption names the device whose values it shows, and its
    // state. Disabling or hiding the panel concerns the device's sections,
    // greyed too while they show another device than the selected one, or
    // old values (no answer, a lost port); the exchange log stays readable
    // and scrollable whatever the device does.
    forms::Label& model = form_.Panel.DevPanel;
    forms::Flag& other = form_.Panel.OtherDevice;
    forms::Flag& noAnswer = form_.Panel.NoAnswer;
    const auto render = [this, &model, &other, &noAnswer] {
        caption()->setText(qs(model.text()));
        // Indices 0 to 3 are the device sections; index 4, the log, is never disabled or hidden
        // here.
        for (size_t i = 0; i < 4; ++i) {
            // For example, with the caption model enabled but NoAnswer on, all four device
            // sections are greyed.
            sections_[i]->setEnabled(model.enabled() && !other.on() && !noAnswer.on());
            sections_[i]->setVisible(model.visible());
        }
    };
    // All three watches run the same render, so a change in any one of them recomputes the whole
    // state from the three models.
    Watch(model, this, render);
    Watch(other, this, render);
    Watch(noAnswer, this, render);
}

QWidget* DevicePanelView::gasSection()
{
    DevicePanel& p = form_.Panel;
    auto* w = new QWidget(this);
    Rows rows(w);
    rows.label(p.LabelGas, 0, 0);
    // The list holds the detector's own gas alone: a pick changes nothing else.
    rows.name("CBoxGas").combo(p.CBoxGas, 0, 1, [this](int i) { form_.Panel.CBoxGas.setItemIndex(i); });
    rows.label(p.LabelUnit, 1, 0);
    // The model's index is set before CBoxUnitChange runs, so the handler sees the newly picked
    // unit.
    rows.name("CBoxUnit").combo(p.CBoxUnit, 1, 1, [this](int i) {
        form_.Panel.CBoxUnit.setItemIndex(i);
        form_.CBoxUnitChange();
    });
    // Column 3 stays empty, as a 12-pixel gap between the pickers and the readings.
    rows.grid()->setColumnMinimumWidth(3, 12);
    rows.label(p.LabelConc, 0, 4);
    rows.name("EditConc").reading(p.EditConc, 0, 5);
    rows.unit(p.LGasUnit, 0, 6);
    rows.label(p.LabelURV, 1, 4);
    rows.name("EditURV").reading(p.EditURV, 1, 5);
    rows.unit(p.LURVUnit, 1, 6);
    rows.label(p.LabelTemp, 2, 4);
    rows.name("EditTemp").reading(p.EditTemp, 2, 5);
    rows.unit(p.LTempUnit, 2, 6);
    rows.label(p.LabelI, 3, 4);
    rows.name("EditI").reading(p.EditI, 3, 5);
    rows.unit(p.LIUnit, 3, 6);
    // The empty column 2 takes any spare width, so the readings keep to the right.
    rows.grid()->setColumnStretch(2, 1);
    return w;
}

QWidget* DevicePanelView::parameterSection()
{
    DevicePanel& p = form_.Panel;
    auto* w = new QWidget(this);
    Rows rows(w);
    // The caption spans columns 0 to 3, above the limits. Its spin box sits in column 4, the same
    // column as the relay lists below.
    rows.label(p.Label13, 0, 0, 4);
    rows.name("EditMagnet").spin(p.EditMagnet, 0, 4);
    rows.unit(p.LMagnetUnit, 0, 5);
    const struct {
        forms::Label& label;
        forms::SpinEdit& edit;
        forms::Label& unit;
        const char* name;
    } limits[] = {
        { p.LabelLimit1, p.EditLimit1, p.LLimit1Unit, "EditLimit1" },
        { p.LabelLimit2, p.EditLimit2, p.LLimit2Unit, "EditLimit2" },
        { p.LabelHyster, p.EditHyster, p.LHysterUnit, "EditHyster" },
        { p.LabelZeroZone, p.EditZeroZone, p.LZeroZoneUnit, "EditZeroZone" },
    };
    // The four limit rows fill rows 1 to 4 in columns 0 to 2.
    int row = 1;
    for (const auto& l : limits) {
        rows.label(l.label, row, 0);
        rows.name(l.name).spin(l.edit, row, 1);
        rows.unit(l.unit, row, 2);
        ++row;
    }
    const struct {
        forms::Label& label;
        forms::ComboList& box;
        const char* name;
    } relays[] = {
        { p.LabelRelay1, p.CBoxRelay1, "CBoxRelay1" },
        { p.LabelRelay2, p.CBoxRelay2, "CBoxRelay2" },
        { p.Label20, p.CBoxRelayD, "CBoxRelayD" },
    };
    // The relays take rows 1 to 3 again, in columns 3 to 5, beside the limits; column 3 is at
    // least 10 pixels wide.
    row = 1;
    rows.grid()->setColumnMinimumWidth(3, 10);
    for (const auto& r : relays) {
        rows.label(r.label, row, 3);
        QComboBox* box = rows.name(r.name).combo(r.box, row, 4, {}, 2);
        // The longest mode ("Нормально разомкнутое") whole, whatever the
        // window's size.
        box->setMinimumWidth(box->sizeHint().width());
        // RelayHint is a string view, so its pointer and size are passed explicitly rather than
        // relying on a terminating zero.
        box->setToolTip(
            QString::fromUtf8(DevicePanel::RelayHint.data(), static_cast<int>(DevicePanel::RelayHint.size())));
        ++row;
    }
    auto* block = new QCheckBox(w);
    block->setObjectName("CBoxBlock");
    BindCheck(p.CBoxBlock, block);
    // The button under the relays, the check box on a row of its own:
    // beside the button its caption was cut.
    rows.grid()->addWidget(WriteButton(p.SpBtSetOptions, "SpBtSetOptions", w, [this] { form_.ActWriteOptExecute(); }),
        4, 4, 1, 2, Qt::AlignRight);
    // Row 5 spans all six columns, so the check box's caption has the full width.
    rows.grid()->addWidget(block, 5, 0, 1, 6);
    // Column 6 takes the spare width, so the grid keeps to the left.
    rows.grid()->setColumnStretch(6, 1);
    return w;
}

QWidget* DevicePanelView::lineSection()
{
    DevicePanel& p = form_.Panel;
    auto* w = new QWidget(this);
    Rows rows(w);
    rows.label(p.LabelAddr, 0, 0);
    rows.name("SEditAddr").spin(p.SEditAddr, 0, 1);
    rows.label(p.LabelBaud, 1, 0);
    rows.name("CBoxBaud").combo(p.CBoxBaud, 1, 1);
    rows.grid()->setColumnMinimumWidth(2, 16);
    rows.label(p.LabelPar, 0, 3);
    rows.name("CBoxPar").combo(p.CBoxPar, 0, 4);
    rows.label(p.LabelStopBit, 1, 3);
    rows.name("CBoxStopBit").combo(p.CBoxStopBit, 1, 4);
    rows.grid()->setColumnStretch(5, 1);
    // The button goes to row 1, column 6, after the stretching column 5, and is aligned right.
    rows.grid()->addWidget(
        WriteButton(p.SpBtSetAddr, "SpBtSetAddr", w, [this] { form_.ActWriteAddrExecute(); }), 1, 6, Qt::AlignRight);
    return w;
}

QWidget* DevicePanelView::currentSection()
{
    DevicePanel& p = form_.Panel;
    auto* w = new QWidget(this);
    Rows rows(w);
    auto* fix = new QCheckBox(w);
    fix->setObjectName("ChBoxCurrFix");
    BindCheck(p.ChBoxCurrFix, fix, [this] { form_.ChBoxCurrFixClick(); });
    rows.grid()->addWidget(fix, 0, 0);
    const struct {
        forms::RadioButton& model;
        const char* name;
        void (TFormMain::*click)();
    } radios[] = {
        { p.RBt01mA, "RBt01mA", &TFormMain::RBt01mAClick },
        { p.RBt04mA, "RBt04mA", &TFormMain::RBt04mAClick },
        { p.RBt20mA, "RBt20mA", &TFormMain::RBt20mAClick },
    };
    int column = 1;
    for (const auto& r : radios) {
        auto* b = new QRadioButton(w);
        b->setObjectName(r.name);
        // Each radio captures its own member pointer; (form_.*click)() calls the matching
        // TFormMain handler. The radios fill columns 1 to 3.
        BindRadio(r.model, b, [this, click = r.click] { (form_.*click)(); });
        rows.grid()->addWidget(b, 0, column++);
    }
    rows.label(p.LabelEditCurr, 1, 0);
    rows.name("EditCurr").spin(p.EditCurr, 1, 1);
    rows.label(p.Label15, 1, 2);
    // Column 4 takes the spare width, so the write button in column 5 sits at the right edge.
    rows.grid()->setColumnStretch(4, 1);
    rows.grid()->addWidget(
        WriteButton(p.SpBtSetCurr, "SpBtSetCurr", w, [this] { form_.ActWriteCurrExecute(); }), 1, 5, Qt::AlignRight);
    return w;
}

QWidget* DevicePanelView::logSection()
{
    auto* w = new QWidget(this);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(2, 2, 2, 2);
    // log_ is kept as a member and shows form_.Log.
    log_ = new LogPane(form_.Log, w);
    log_->setObjectName("Log");
    layout->addWidget(log_);
    return w;
}

} // namespace zor::ui
