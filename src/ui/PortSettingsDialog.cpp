/*
 * Builds a modal form that mirrors a CommConfig record and an AdapterEcho code. edit() fills the
 * widgets through load(), runs the dialog, and only on acceptance writes them back through store()
 * and maps the echo list's index back to an AdapterEcho. The list indices of parity, stop bits,
 * flow and echo are used directly as the record's codes, so each list's order must match those
 * codes. load() remembers the flow mode and RS-485 state it showed, so store() can leave the flow
 * flag bits alone when neither was changed.
 */
#include "ui/PortSettingsDialog.h"

#include "link/TVSCOM.h"
#include "ui/DialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zor::ui {

using ports::CommConfig;

namespace {

// Makes a combo box owned by parent, with an object name it can be looked up by, and fills it with
// the items in order.
QComboBox* list(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

} // namespace

PortSettingsDialog::PortSettingsDialog(QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    QStringList rates;
    // Walks TBaudRate as integers from br110 to br256000 inclusive and shows each as its numeric
    // rate, so every enumerator between the two ends becomes an entry.
    for (int r = static_cast<int>(TBaudRate::br110); r <= static_cast<int>(TBaudRate::br256000); ++r)
        rates << QString::number(BaudRateToValue(static_cast<TBaudRate>(r)));
    rate_ = list(this, "CBoxRate", rates);
    rate_->setEditable(true);
    rate_->setInsertPolicy(QComboBox::NoInsert);
    // Accepts one to eight digits with no leading zero, e.g. "9600" or "12345678". The text can
    // still be empty while it is being edited, which checkRate covers.
    rate_->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression("[1-9][0-9]{0,7}"), rate_));
    dataBits_ = list(this, "CBoxDataBits", { "5", "6", "7", "8" });
    // The chosen index becomes the record's Parity code in store(), so these texts keep the order
    // of the codes.
    parity_ = list(this, "CBoxParity", { "Нет", "Нечет", "Чет", "Маркер", "Пробел" });
    // Indices 0, 1 and 2 are stored as StopBits codes 0, 1 and 2.
    stopBits_ = list(this, "CBoxStopBits", { "1", "1,5", "2" });
    flow_ = list(this, "CBoxFlow", { "Нет", "XON/XOFF", "Аппаратное" });
    rs485_ = new QCheckBox("RTS при передаче (драйвер порта)", this);
    rs485_->setObjectName("ChBoxRS485");
    // In the order of the AdapterEcho codes.
    echo_ = list(this, "CBoxEcho", { "Определять", "Есть, отбрасывать", "Нет" });
    echo_->setToolTip("Возвращает ли адаптер RS-485 переданные кадры (двухпроводные адаптеры без подавления эха)");

    auto* form = new QFormLayout;
    form->addRow("Скорость (бит/с):", rate_);
    form->addRow("Биты данных:", dataBits_);
    form->addRow("Чётность:", parity_);
    form->addRow("Стоповые биты:", stopBits_);
    form->addRow("Управление потоком:", flow_);
    form->addRow("RS-485:", rs485_);
    form->addRow("Эхо адаптера:", echo_);

    // buttons_ must exist before load() runs, because load() calls checkRate, which enables or
    // disables the OK button.
    buttons_ = OkCancelButtons(this);
    connect(rate_, &QComboBox::editTextChanged, this, &PortSettingsDialog::checkRate);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
}

void PortSettingsDialog::checkRate()
{
    // No rate, no confirming: the record would get a rate of 0.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(rate_->currentText().toUInt() > 0);
}

bool PortSettingsDialog::edit(const std::string& portName, CommConfig& config, ports::AdapterEcho& echo)
{
    setWindowTitle("Свойства: " + QString::fromStdString(portName));
    load(config);
    // The echo code is used as the list index unchanged, and edit() casts the index back after
    // acceptance.
    echo_->setCurrentIndex(static_cast<int>(echo));
    if (exec() != QDialog::Accepted)
        return false;
    store(config);
    echo = static_cast<ports::AdapterEcho>(echo_->currentIndex());
    return true;
}

void PortSettingsDialog::load(const CommConfig& c)
{
    rate_->setEditText(QString::number(c.BaudRate));
    checkRate();
    // A size the list does not offer (4) shows nothing and is kept.
    dataBits_->setCurrentIndex(c.ByteSize >= 5 && c.ByteSize <= 8 ? c.ByteSize - 5 : -1);
    parity_->setCurrentIndex(c.Parity);
    stopBits_->setCurrentIndex(c.StopBits);
    // The flow list index and the RS-485 box both come from the flag bits, through
    // DeriveStreamProtocol.
    const ports::StreamMode mode = ports::DeriveStreamProtocol(c.Flags);
    shownFlow_ = static_cast<int>(mode.protocol);
    flow_->setCurrentIndex(shownFlow_);
    shownRs485_ = mode.rs485Mode;
    rs485_->setChecked(shownRs485_);
}

void PortSettingsDialog::store(CommConfig& c) const
{
    // Empty or non-numeric text gives 0 here, but the OK button is disabled whenever that is the
    // case.
    c.BaudRate = rate_->currentText().toUInt();
    if (dataBits_->currentIndex() >= 0)
        c.ByteSize = static_cast<uint8_t>(dataBits_->currentIndex() + 5);
    if (parity_->currentIndex() >= 0) {
        c.Parity = static_cast<uint8_t>(parity_->currentIndex());
        // Keeps the dcbParity flag in step with Parity: any non-zero code sets it, and code 0
        // (none) clears it.
        c.Flags = c.Parity ? (c.Flags | ports::dcbParity) : (c.Flags & ~uint32_t(ports::dcbParity));
    }
    if (stopBits_->currentIndex() >= 0)
        c.StopBits = static_cast<uint8_t>(stopBits_->currentIndex());
    // Flow bits are rewritten only when the user chose another mode, so that
    // flags the dialog does not show survive it.
    if (flow_->currentIndex() != shownFlow_ || rs485_->isChecked() != shownRs485_)
        c.Flags = ports::StreamProtocolFlags(
            c.Flags, static_cast<ports::TStreamProtocol>(flow_->currentIndex()), rs485_->isChecked());
}

} // namespace zor::ui
