/*
 * A dialog that drives work::Commissioning. The user picks a factory address and a settings
 * template, then "Найти" starts the flow: it waits for new detectors at the factory address and
 * gives each the next address and tag. The dialog hands its choices to c_ through Begin and
 * SetNext. c_ calls back through OnChanged, which runs refresh to set the buttons, the status
 * band, the waiting bar and the results table. The factory address, the template path and the next
 * tag are kept in the settings file between sessions. Closing while a detector is being written
 * stops the flow but keeps the dialog open.
 */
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
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zor::ui {

namespace {

// These settings keys are read in the constructor. They are written when the flow begins, when a
// template loads and when the next tag changes.
constexpr const char* kFactoryKey = "commissioning/factoryAddress";
constexpr const char* kTemplateKey = "commissioning/template";
constexpr const char* kTagKey = "commissioning/nextTag";

// The band's colour for how the flow goes: seen across the room, no sound.
QString BandStyle(work::Commissioning::Tone tone)
{
    // Each tone has its band colour; Neutral, and any value outside the enum, falls through to a
    // plain grey border.
    switch (tone) {
    case work::Commissioning::Tone::Waiting:
        return "background:#fff3c4; border:1px solid #d9b84a;";
    case work::Commissioning::Tone::Working:
        return "background:#dce9fb; border:1px solid #7d9fd0;";
    case work::Commissioning::Tone::Done:
        return "background:#d6f0d6; border:1px solid #5fa85f;";
    case work::Commissioning::Tone::Failed:
        return "background:#f6d4d4; border:1px solid #c25454;";
    case work::Commissioning::Tone::Neutral:
        break;
    }
    return "border:1px solid #b0b0b0;";
}

} // namespace

// An empty plugNew means no demo button; plug_ then stays null, which later code checks.
CommissioningDialog::CommissioningDialog(work::Commissioning& commissioning, forms::Dialogs& dialogs,
    std::function<void(uint8_t, const config::Configuration&)> plugNew, QWidget* parent)
    : QDialog(parent)
    , c_(commissioning)
    , dialogs_(dialogs)
    , plugNew_(std::move(plugNew))
{
    setObjectName("CommissioningDialog");
    setWindowTitle("Ввод в эксплуатацию");
    auto* column = new QVBoxLayout(this);

    auto* setup = new QGroupBox("Новые приборы", this);
    auto* form = new QFormLayout(setup);
    factory_ = new QSpinBox(setup);
    factory_->setObjectName("SEditFactory");
    // The same range 1..247 as the new address below.
    factory_->setRange(1, 247);
    factory_->setMaximumWidth(90);
    // The factory address from the last session; 1 when none is stored.
    factory_->setValue(SettingsFile().value(kFactoryKey, 1).toInt());
    form->addRow("Заводской адрес:", factory_);
    auto* templateRow = new QHBoxLayout;
    templateName_ = new QLineEdit(setup);
    templateName_->setObjectName("EditTemplate");
    // The template name is read-only and takes no focus, because only loadTemplate fills it.
    templateName_->setReadOnly(true);
    templateName_->setFocusPolicy(Qt::NoFocus);
    templateName_->setPlaceholderText("файл настроек: пороги, реле, блокировка");
    chooseTemplate_ = new QPushButton("Выбрать...", setup);
    chooseTemplate_->setObjectName("BtTemplate");
    templateRow->addWidget(templateName_, 1);
    templateRow->addWidget(chooseTemplate_);
    form->addRow("Шаблон:", templateRow);
    column->addWidget(setup);

    auto* next = new QGroupBox("Следующий прибор", this);
    auto* nform = new QFormLayout(next);
    address_ = new QSpinBox(next);
    address_->setObjectName("SEditNewAddr");
    address_->setRange(1, 247);
    address_->setMaximumWidth(90);
    address_->setToolTip("Адрес, который получит следующий прибор (или ближайший свободный после него)");
    nform->addRow("Новый адрес:", address_);
    tag_ = new QLineEdit(next);
    tag_->setObjectName("EditTag");
    tag_->setToolTip("Номер в конце увеличивается для каждого следующего прибора");
    tag_->setText(SettingsFile().value(kTagKey).toString());
    nform->addRow("Объект / позиция:", tag_);
    column->addWidget(next);

    auto* buttonsRow = new QHBoxLayout;
    find_ = new QPushButton("Найти", this);
    find_->setObjectName("BtCommissionFind");
    find_->setMinimumWidth(120);
    buttonsRow->addWidget(find_);
    if (plugNew_) {
        plug_ = new QPushButton("Подключить новый прибор (демо)", this);
        plug_->setObjectName("BtPlugDemo");
        plug_->setToolTip("Подключить к демонстрационной шине новый прибор по заводскому адресу");
        buttonsRow->addWidget(plug_);
    }
    buttonsRow->addStretch(1);
    column->addLayout(buttonsRow);

    status_ = new QLabel(this);
    status_->setObjectName("LabelStatus");
    status_->setWordWrap(true);
    status_->setMinimumHeight(48);
    status_->setMargin(6);
    QFont bold = status_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 1);
    status_->setFont(bold);
    column->addWidget(status_);
    waiting_ = new QProgressBar(this);
    waiting_->setObjectName("ProgressWaiting");
    // A range of 0..0 makes the bar an endless busy indicator; refresh shows it only while
    // waiting.
    waiting_->setRange(0, 0);
    waiting_->setTextVisible(false);
    waiting_->setMaximumHeight(8);
    column->addWidget(waiting_);

    // The six columns match the six cells written per row in refresh.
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
    // Close emits rejected, which goes through the overridden reject below, so it too is held
    // while a detector is busy.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    connect(chooseTemplate_, &QPushButton::clicked, this, [this] { chooseTemplate(); });
    connect(find_, &QPushButton::clicked, this, [this] { findOrStop(); });
    // valueChanged also fires on setValue from code. That is why the programmatic updates of
    // address_ block signals: otherwise the shown candidate would be sent back as an address the
    // user chose.
    connect(address_, &QSpinBox::valueChanged, this, [this] { nextEdited(); });
    connect(tag_, &QLineEdit::textEdited, this, [this] { nextEdited(); });
    if (plug_)
        connect(plug_, &QPushButton::clicked, this,
            [this] { plugNew_(static_cast<uint8_t>(factory_->value()), *template_); });
    // The callback is set before anything below can change c_, and it is cleared in the
    // destructor.
    c_.OnChanged = [this] { refresh(); };
    // The template of the last session, if it is still there.
    if (const QString path = SettingsFile().value(kTemplateKey).toString(); !path.isEmpty())
        loadTemplate(path, false);
    // The address the next one gets, as the tree stands.
    c_.SetNext({ 0, tag_->text().trimmed().toStdString() });
    // shownNext_ records what was just set, so refresh does not treat it as the flow moving on.
    shownNext_ = c_.NextOne();
    address_->blockSignals(true);
    // A Candidate of 0 shows as 1, the bottom of the range.
    address_->setValue(std::max<int>(c_.Candidate(), 1));
    address_->blockSignals(false);
    resize(680, 600);
    refresh();
}

CommissioningDialog::~CommissioningDialog()
{
    // The callback is cleared before End, so changes End makes do not call refresh on a dialog
    // being destroyed.
    c_.OnChanged = nullptr;
    c_.End();
}

void CommissioningDialog::reject()
{
    // A detector halfway through its turn is not left at the factory
    // address with half its settings.
    if (c_.Busy()) {
        // Stop lets the detector in progress finish; the dialog stays open and can be closed once
        // that is done.
        c_.Stop();
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Warning,
            "Идёт запись прибора. Окно можно закрыть, когда она закончится.", forms::MessageButtons::Ok);
        return;
    }
    QDialog::reject();
}

void CommissioningDialog::chooseTemplate()
{
    const auto path = dialogs_.openFileName("Настройки прибора (*.json)|*.json|Все файлы (*.*)|*.*");
    // The path is remembered only after the template loaded.
    if (path && loadTemplate(qs(*path), true))
        SettingsFile().setValue(kTemplateKey, qs(*path));
}

bool CommissioningDialog::loadTemplate(const QString& path, bool tell)
{
    // told always returns false, so each failure both reports, when tell is set, and fails in one
    // statement.
    const auto told = [&](const std::string& text) {
        if (tell)
            dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, text, forms::MessageButtons::Ok);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return told("Файл " + path.toStdString() + " не прочитан.");
    const config::Parsed parsed = config::ParseText(file.readAll().toStdString());
    // An empty Config means the text did not parse; Problem says why.
    if (!parsed.Config)
        return told("Файл " + path.toStdString() + " не прочитан: " + parsed.Problem + ".");
    // A new template replaces the old one only on success. refresh then enables "Найти" and the
    // demo button.
    template_ = parsed.Config;
    templateName_->setText(QFileInfo(path).fileName());
    templateName_->setToolTip(path);
    refresh();
    return true;
}

void CommissioningDialog::nextEdited()
{
    // The user's address and tag go to c_ as chosen. shownNext_ follows, so refresh does not write
    // them back into the fields.
    c_.SetNext({ static_cast<uint8_t>(address_->value()), tag_->text().trimmed().toStdString() });
    shownNext_ = c_.NextOne();
    // The trimmed tag is saved on every edit, so the next session opens with it.
    SettingsFile().setValue(kTagKey, tag_->text().trimmed());
}

void CommissioningDialog::findOrStop()
{
    // While the flow runs, the same button stops it.
    if (c_.Running()) {
        c_.Stop();
        return;
    }
    // Without a template nothing starts; refresh keeps the button disabled in that case.
    if (!template_)
        return;
    // Begin runs once per dialog, fixing the factory address and template, and refresh then
    // disables both. Later presses only call FindNew.
    if (!begun_) {
        SettingsFile().setValue(kFactoryKey, factory_->value());
        c_.Begin(static_cast<uint8_t>(factory_->value()), *template_,
            { static_cast<uint8_t>(address_->value()), tag_->text().trimmed().toStdString() });
        begun_ = true;
    }
    c_.FindNew();
    refresh();
}

void CommissioningDialog::refresh()
{
    const bool running = c_.Running();
    // The factory address and template can be changed only until the flow has begun.
    factory_->setEnabled(!begun_);
    chooseTemplate_->setEnabled(!begun_);
    find_->setText(running ? "Стоп" : "Найти");
    find_->setToolTip(running ? "Не брать больше новых приборов (начатый прибор будет закончен)"
                              : "Ждать новые приборы по заводскому адресу и вводить каждый, как только он ответит");
    // The button stays disabled while a stop is in progress.
    find_->setEnabled(template_.has_value() && !c_.Stopping());
    if (plug_)
        plug_->setEnabled(template_.has_value());
    // The flow moved on to the next detector: its address and tag shown,
    // the tag kept for the next session.
    const work::Commissioning::Next& next = c_.NextOne();
    // c_ has moved to a new address or tag, for example after a detector is set up; the fields and
    // the stored tag follow it.
    if (next.address != shownNext_.address || next.tag != shownNext_.tag) {
        shownNext_ = next;
        address_->blockSignals(true);
        address_->setValue(std::max<int>(c_.Candidate(), 1));
        address_->blockSignals(false);
        tag_->setText(qs(next.tag));
        SettingsFile().setValue(kTagKey, qs(next.tag));
    }
    // Before the flow begins, the band asks for a template or gives instructions; after that it
    // shows c_'s own status.
    status_->setText(!begun_ && !template_ ? "Выберите шаблон: файл настроек прибора того же типа и газа."
            : !begun_ ? "Подключите новый прибор по заводскому адресу и нажмите «Найти». Следующие приборы "
                        "вводятся сами, как только ответят."
                      : qs(c_.Status()));
    // Before Begin the band stays neutral, whatever tone c_ reports.
    status_->setStyleSheet(BandStyle(begun_ ? c_.StatusTone() : work::Commissioning::Tone::Neutral));
    // The busy bar shows only while the flow waits for a detector to answer.
    waiting_->setVisible(c_.State() == work::Commissioning::Phase::Waiting);
    const auto& rows = c_.Rows();
    // The table is rebuilt only when the row count differs from what it shows; with the same count
    // the cells stay as drawn.
    if (list_->rowCount() == static_cast<int>(rows.size()))
        return;
    list_->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const work::CommissionedRow& r = rows[i];
        // The cell order matches the header: address, serial, model, gas, tag, result.
        const QString cells[] { QString::number(r.address), qs(journal::SerialText(r.serial)), qs(r.model), qs(r.gas),
            qs(r.tag), qs(r.result) };
        for (int col = 0; col < 6; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Every result other than "введён" tints the whole row red.
            if (r.result != "введён")
                item->setBackground(QColor("#f6d4d4"));
            list_->setItem(static_cast<int>(i), col, item);
        }
    }
    list_->resizeColumnsToContents();
    // Stretching the last section is set again after the columns are resized to their contents.
    list_->horizontalHeader()->setStretchLastSection(true);
    // Scrolling to the bottom keeps the newest detector in view.
    list_->scrollToBottom();
}

} // namespace zor::ui
