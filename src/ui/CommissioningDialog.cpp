#include "ui/CommissioningDialog.h"

#include "ui/Bind.h"
#include "ui/SettingsFile.h"

#include "config/ConfigText.h"
#include "journal/JournalRecord.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zor::ui {

namespace {

constexpr const char* kFactoryKey = "commissioning/factoryAddress";

} // namespace

CommissioningDialog::CommissioningDialog(Commissioning& commissioning, forms::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , c_(commissioning)
    , dialogs_(dialogs)
{
    setObjectName("CommissioningDialog");
    setWindowTitle("Ввод в эксплуатацию");
    auto* column = new QVBoxLayout(this);

    auto* setup = new QGroupBox("Новые приборы", this);
    auto* form = new QFormLayout(setup);
    factory_ = new QSpinBox(setup);
    factory_->setObjectName("SEditFactory");
    factory_->setRange(1, 247);
    factory_->setValue(SettingsFile().value(kFactoryKey, 1).toInt());
    form->addRow("Заводской адрес:", factory_);
    auto* templateRow = new QHBoxLayout;
    templateName_ = new QLineEdit(setup);
    templateName_->setObjectName("EditTemplate");
    templateName_->setReadOnly(true);
    templateName_->setFocusPolicy(Qt::NoFocus);
    templateName_->setPlaceholderText("файл настроек: пороги, реле, блокировка");
    chooseTemplate_ = new QPushButton("Выбрать...", setup);
    chooseTemplate_->setObjectName("BtTemplate");
    templateRow->addWidget(templateName_, 1);
    templateRow->addWidget(chooseTemplate_);
    form->addRow("Шаблон:", templateRow);
    find_ = new QPushButton("Найти", setup);
    find_->setObjectName("BtCommissionFind");
    find_->setToolTip("Найти новый прибор по заводскому адресу");
    form->addRow("Подключите один новый прибор:", find_);
    column->addWidget(setup);

    auto* proposal = new QGroupBox("Найденный прибор", this);
    auto* pform = new QFormLayout(proposal);
    found_ = new QLabel("—", proposal);
    found_->setObjectName("LabelFound");
    pform->addRow("Прибор:", found_);
    address_ = new QSpinBox(proposal);
    address_->setObjectName("SEditNewAddr");
    address_->setRange(1, 247);
    pform->addRow("Новый адрес:", address_);
    tag_ = new QLineEdit(proposal);
    tag_->setObjectName("EditTag");
    pform->addRow("Объект / позиция:", tag_);
    write_ = new QPushButton("Записать", proposal);
    write_->setObjectName("BtCommissionWrite");
    write_->setToolTip("Записать настройки шаблона и новый адрес, затем проверить прибор");
    pform->addRow("", write_);
    column->addWidget(proposal);

    status_ = new QLabel(this);
    status_->setObjectName("LabelStatus");
    status_->setWordWrap(true);
    status_->setMinimumHeight(40);
    column->addWidget(status_);

    list_ = new QTableWidget(0, 6, this);
    list_->setObjectName("CommissionList");
    list_->setHorizontalHeaderLabels({ "Адрес", "Зав. №", "Модель", "Газ", "Объект", "Результат" });
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(list_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText("Закрыть");
    buttons->button(QDialogButtonBox::Close)->setObjectName("BtClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    connect(chooseTemplate_, &QPushButton::clicked, this, [this] { chooseTemplate(); });
    connect(find_, &QPushButton::clicked, this, [this] { find(); });
    connect(write_, &QPushButton::clicked, this, [this] { write(); });
    c_.OnChanged = [this] { refresh(); };
    resize(640, 560);
    refresh();
}

CommissioningDialog::~CommissioningDialog()
{
    c_.OnChanged = nullptr;
    c_.End();
}

void CommissioningDialog::chooseTemplate()
{
    const auto path = dialogs_.openFileName("Настройки прибора (*.json)|*.json|Все файлы (*.*)|*.*");
    if (!path)
        return;
    QFile file(qs(*path));
    const auto tell = [this](const std::string& text) {
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, text, forms::MessageButtons::Ok);
    };
    if (!file.open(QIODevice::ReadOnly)) {
        tell("Файл " + *path + " не прочитан.");
        return;
    }
    const config::Parsed parsed = config::ParseText(file.readAll().toStdString());
    if (!parsed.Config) {
        tell("Файл " + *path + " не прочитан: " + parsed.Problem + ".");
        return;
    }
    template_ = parsed.Config;
    templateName_->setText(QFileInfo(qs(*path)).fileName());
    refresh();
}

void CommissioningDialog::find()
{
    if (!template_)
        return;
    if (!begun_) {
        SettingsFile().setValue(kFactoryKey, factory_->value());
        c_.Begin(static_cast<uint8_t>(factory_->value()), *template_);
        begun_ = true;
    }
    c_.FindNew();
}

void CommissioningDialog::write()
{
    c_.Accept(static_cast<uint8_t>(address_->value()), tag_->text().trimmed().toStdString());
}

void CommissioningDialog::refresh()
{
    using Phase = Commissioning::Phase;
    const Phase phase = c_.State();
    const bool waiting = phase == Phase::Idle || phase == Phase::Proposed;
    factory_->setEnabled(!begun_);
    chooseTemplate_->setEnabled(!begun_);
    find_->setEnabled(template_.has_value() && waiting);
    const bool proposed = phase == Phase::Proposed && c_.Proposed();
    write_->setEnabled(proposed);
    address_->setEnabled(proposed);
    tag_->setEnabled(proposed);
    if (proposed) {
        const auto& p = *c_.Proposed();
        found_->setText(qs(p.model + " № " + journal::SerialText(p.serial)));
        // A new proposal is shown once; what the technician changes stays.
        if (p.serial != shown_) {
            shown_ = p.serial;
            address_->setValue(p.address);
            tag_->setText(qs(p.tag));
        }
    } else if (waiting) {
        found_->setText("—");
        shown_ = 0;
    }
    status_->setText(!begun_ && !template_ ? "Выберите шаблон: файл настроек прибора того же типа и газа."
            : !begun_ ? "Подключите один новый прибор и нажмите «Найти»."
                      : qs(c_.Status()));
    const auto& rows = c_.Rows();
    list_->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const CommissionedRow& r = rows[i];
        const QString cells[] { QString::number(r.address), qs(journal::SerialText(r.serial)), qs(r.model), qs(r.gas),
            qs(r.tag), qs(r.result) };
        for (int col = 0; col < 6; ++col)
            list_->setItem(static_cast<int>(i), col, new QTableWidgetItem(cells[col]));
    }
}

} // namespace zor::ui
