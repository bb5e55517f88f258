/*
 * Builds the gas-test dialog over the form's FunctionTest. The left column holds the cylinder, the
 * criteria editor and the plan. The right column holds the chart, the times and a four-row
 * criteria table, with the state line and buttons below. Buttons call the form's FunctionTest*
 * methods inside Guarded. While the window lives, the test's OnChange points at refresh, which
 * redraws every control from the test's state. Editing the cylinder or the criteria writes to the
 * journal's settings and asks for a re-preparation. Every way of closing passes through done,
 * which asks the form first.
 */
#include "ui/FunctionTestWindow.h"

#include "app/TFormMain.h"
#include "ui/Bind.h"
#include "ui/ErrorReport.h"
#include "ui/TestCurveView.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zor::ui {

namespace {

// A value outside the four enumerators falls through the switch and gets empty text.
QString OutcomeWord(Outcome o)
{
    switch (o) {
    case Outcome::Pending:
        return "…";
    case Outcome::Pass:
        return "норма";
    case Outcome::Fail:
        return "не норма";
    case Outcome::NotTested:
        return "—";
    }
    return {};
}

} // namespace

FunctionTestWindow::FunctionTestWindow(TFormMain& form, Hooks hooks, QWidget* parent)
    : QDialog(parent)
    , form_(form)
    , hooks_(std::move(hooks))
{
    setObjectName("FunctionTestWindow");
    setWindowTitle("Проверка газом");
    auto* top = new QVBoxLayout(this);
    detector_ = new QLabel(this);
    detector_->setObjectName("LabelDetector");
    QFont bold = detector_->font();
    bold.setBold(true);
    detector_->setFont(bold);
    top->addWidget(detector_);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* cylinderBox = new QGroupBox("Баллон ПГС", this);
    auto* cylinderRow = new QHBoxLayout(cylinderBox);
    cylinder_ = new QLabel(cylinderBox);
    cylinder_->setObjectName("LabelCylinder");
    cylinder_->setWordWrap(true);
    cylinderButton_ = new QPushButton("Баллон...", cylinderBox);
    cylinderButton_->setObjectName("BtCylinder");
    connect(cylinderButton_, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (hooks_.editCylinder)
                hooks_.editCylinder();
            // The preparation runs even when no editCylinder hook is set. It only takes effect
            // while the test is Idle or Ready, and refresh follows in either case.
            prepare();
        });
    });
    cylinderRow->addWidget(cylinder_, 1);
    cylinderRow->addWidget(cylinderButton_, 0, Qt::AlignTop);
    left->addWidget(cylinderBox);
    // criteriaBox creates the spin boxes and the defaults button. It must run before the first
    // refresh, which enables and disables them.
    left->addWidget(criteriaBox());
    auto* planBox = new QGroupBox("Что проверяется", this);
    auto* planLayout = new QVBoxLayout(planBox);
    plan_ = new QLabel(planBox);
    plan_->setObjectName("LabelPlan");
    plan_->setWordWrap(true);
    planLayout->addWidget(plan_);
    left->addWidget(planBox);
    left->addStretch(1);
    columns->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    curve_ = new TestCurveView(this);
    curve_->setObjectName("TestCurve");
    right->addWidget(curve_, 1);
    times_ = new QLabel(this);
    times_->setObjectName("LabelTimes");
    right->addWidget(times_);
    // Exactly four rows: refresh rewrites all four each time and blanks the ones beyond the
    // result's criteria.
    criteria_ = new QTableWidget(4, 4, this);
    criteria_->setObjectName("TableCriteria");
    criteria_->setHorizontalHeaderLabels({ "Критерий", "Значение", "Норма", "Итог" });
    criteria_->verticalHeader()->hide();
    criteria_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    criteria_->setSelectionMode(QAbstractItemView::NoSelection);
    // The value and the limit share the width and wrap: neither is cut.
    criteria_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    criteria_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    criteria_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    criteria_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    criteria_->setWordWrap(true);
    criteria_->setTextElideMode(Qt::ElideNone);
    criteria_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // No scroll bars, because the height is fixed to four two-line rows. For example, a header of
    // 25, a font height of 14 and a frame of 1 give 25 + 4 × (28 + 8) + 2 = 171.
    criteria_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    criteria_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for each row on two lines.
    criteria_->setFixedHeight(criteria_->horizontalHeader()->sizeHint().height()
        + 4 * (2 * criteria_->fontMetrics().height() + 8) + 2 * criteria_->frameWidth());
    right->addWidget(criteria_);
    columns->addLayout(right, 1);
    top->addLayout(columns, 1);

    state_ = new QLabel(this);
    state_->setObjectName("LabelState");
    state_->setWordWrap(true);
    QFont large = bold;
    // The state line is the bold face at 1.2 times its size, so 9 points become 10.8.
    large.setPointSizeF(large.pointSizeF() * 1.2);
    state_->setFont(large);
    top->addWidget(state_);

    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton("Пуск", this);
    start_->setObjectName("BtGasOn");
    start_->setToolTip("Начать отсчёт времени; сразу после нажатия подайте газ на датчик");
    removed_ = new QPushButton("Газ снят", this);
    removed_->setObjectName("BtGasOff");
    removed_->setToolTip("Газ снят с датчика: следить за восстановлением");
    demo_ = new QPushButton("Подать газ (демо)", this);
    demo_->setObjectName("BtDemoGas");
    demo_->setToolTip("Демонстрационная шина: подать ПГС на датчик имитатора и снять её");
    demo_->setCheckable(true);
    // Shown only when a demoGas hook was given.
    demo_->setVisible(static_cast<bool>(hooks_.demoGas));
    span_ = new QPushButton("Градуировка...", this);
    span_->setObjectName("BtSpan");
    span_->setToolTip("Градуировка по ПГС тем же баллоном");
    auto* close = new QPushButton("Закрыть", this);
    close->setObjectName("BtClose");
    for (QPushButton* b : { start_, removed_, demo_ })
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(span_);
    buttons->addWidget(close);
    top->addLayout(buttons);

    connect(start_, &QPushButton::clicked, this, [this] { Guarded([this] { form_.FunctionTestStart(); }); });
    connect(removed_, &QPushButton::clicked, this, [this] { Guarded([this] { form_.FunctionTestRemoved(); }); });
    // This connects to toggled rather than clicked, so it also fires when done unchecks the
    // button. The caption then resets and the demo gas is switched off.
    connect(demo_, &QPushButton::toggled, this, [this](bool on) {
        Guarded([this, on] {
            demo_->setText(on ? "Снять газ (демо)" : "Подать газ (демо)");
            hooks_.demoGas(on);
        });
    });
    // The flag is set before accept because accept runs done, which passes the flag to
    // FunctionTestClose. The form may still keep the window open there.
    connect(span_, &QPushButton::clicked, this, [this] {
        spanAsked_ = true;
        accept();
    });
    // Reject also runs through done, so the close question covers this button, Escape and the
    // title bar's close alike.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The test calls refresh on every change. The destructor clears the callback so the test holds
    // no call into a destroyed window.
    form_.Test().OnChange = [this] { refresh(); };
    refresh();
    resize(960, 620);
}

FunctionTestWindow::~FunctionTestWindow()
{
    form_.Test().OnChange = nullptr;
}

QWidget* FunctionTestWindow::criteriaBox()
{
    auto* box = new QGroupBox("Критерии", this);
    auto* grid = new QGridLayout(box);
    // The boxes start from the journal's stored criteria. The three alarm boxes map by index to
    // flammable, toxic and oxygen.
    const TestCriteria& c = form_.Journal().Settings.testCriteria;
    tolerance_ = new QDoubleSpinBox(box);
    tolerance_->setObjectName("EditTolerance");
    // A stored value outside the 1–50 % or 5–600 s range is shown clamped. It is written back only
    // once some box changes.
    tolerance_->setRange(1, 50);
    tolerance_->setDecimals(0);
    tolerance_->setSuffix(" %");
    tolerance_->setPrefix("± ");
    tolerance_->setValue(c.tolerancePct);
    grid->addWidget(new QLabel("Допуск показания:", box), 0, 0);
    grid->addWidget(tolerance_, 0, 1);
    const char* names[] = { "Порог, горючий газ:", "Порог, токсичный газ:", "Порог, кислород:" };
    const char* objects[] = { "EditAlarmFlammable", "EditAlarmToxic", "EditAlarmOxygen" };
    for (size_t i = 0; i < alarm_.size(); ++i) {
        alarm_[i] = new QSpinBox(box);
        alarm_[i]->setObjectName(objects[i]);
        alarm_[i]->setRange(5, 600);
        alarm_[i]->setSuffix(" с");
        alarm_[i]->setPrefix("не более ");
        alarm_[i]->setValue(static_cast<int>(c.alarmSec[i]));
        grid->addWidget(new QLabel(names[i], box), static_cast<int>(i) + 1, 0);
        grid->addWidget(alarm_[i], static_cast<int>(i) + 1, 1);
    }
    defaults_ = new QPushButton("По умолчанию", box);
    defaults_->setObjectName("BtDefaults");
    grid->addWidget(defaults_, 4, 1);
    auto* source = new QLabel("По умолчанию: ±20 %; 45 / 90 / 60 с (" + qs(std::string(kCriteriaSource)) + ")", box);
    source->setWordWrap(true);
    source->setStyleSheet("color: gray");
    grid->addWidget(source, 5, 0, 1, 2);
    // These are connected only after the initial values are set, so filling the boxes neither
    // writes the settings nor prepares the test.
    connect(tolerance_, &QDoubleSpinBox::valueChanged, this, [this] { criteriaChanged(); });
    for (QSpinBox* s : alarm_)
        connect(s, &QSpinBox::valueChanged, this, [this] { criteriaChanged(); });
    // Each setValue that changes a box fires criteriaChanged. If all four boxes differ from the
    // defaults, the settings are written and remembered four times.
    connect(defaults_, &QPushButton::clicked, this, [this] {
        const TestCriteria d;
        tolerance_->setValue(d.tolerancePct);
        for (size_t i = 0; i < alarm_.size(); ++i)
            alarm_[i]->setValue(static_cast<int>(d.alarmSec[i]));
    });
    return box;
}

// Copies all four boxes into the journal's settings on every change, not only the edited one. It
// then calls the remember hook and re-prepares.
void FunctionTestWindow::criteriaChanged()
{
    TestCriteria& c = form_.Journal().Settings.testCriteria;
    c.tolerancePct = tolerance_->value();
    for (size_t i = 0; i < alarm_.size(); ++i)
        c.alarmSec[i] = static_cast<uint32_t>(alarm_[i]->value());
    if (hooks_.remember)
        hooks_.remember();
    prepare();
}

// A test already under way is not re-prepared. Only its display is refreshed.
void FunctionTestWindow::prepare()
{
    const work::FunctionTest::Stage stage = form_.Test().State();
    if (stage == work::FunctionTest::Stage::Idle || stage == work::FunctionTest::Stage::Ready)
        form_.FunctionTestPrepare();
    refresh();
}

void FunctionTestWindow::refresh()
{
    const work::FunctionTest& t = form_.Test();
    const work::FunctionTest::Stage stage = t.State();
    const TDevice& dev = t.Device();
    // When the serial gives no model, the model name is left out, giving "№ <serial>, адрес 3 —
    // <gas>".
    const auto model = ClassifyModel(dev.Serial);
    detector_->setText(qs((model ? std::string(ModelNames[static_cast<size_t>(*model)]) + " " : std::string()) + "№ "
        + journal::SerialText(dev.Serial) + ", адрес " + std::to_string(t.Address()) + " — "
        + std::string(Gases[GasCode(dev)].Name)));
    const work::TestCylinder& c = t.Cylinder();
    // An empty lot reads "не задан". The expiry date is added only when present, and the expired
    // note only when the flag is set.
    cylinder_->setText(c.lot.empty()
            ? "не задан"
            : qs("Партия " + c.lot + ", " + c.conc + (c.expiry.empty() ? "" : ", годен до " + c.expiry)
                + (c.expired ? " (срок истёк)" : "")));
    const bool idle = stage == work::FunctionTest::Stage::Idle;
    QStringList lines;
    if (!idle)
        for (const std::string& line : t.PlanLines())
            lines << qs(line);
    // While Idle, the plan area shows the form's problem text instead of the plan lines.
    plan_->setText(idle ? qs(form_.FunctionTestProblem()) : lines.join("\n"));
    curve_->setCurve(t.Curve(), form_.Separator());

    const TestResult& r = t.Result();
    // A missing time shows a dash. A present one is milliseconds, passed to SecondsText.
    const auto at = [](const std::optional<uint32_t>& ms) { return ms ? qs(SecondsText(*ms)) : QString("—"); };
    times_->setText(
        "50 %: " + at(r.t50) + "   90 %: " + at(r.t90) + "   порог 1: " + at(r.t1) + "   порог 2: " + at(r.t2));
    for (int row = 0; row < 4; ++row) {
        // A row beyond the result's criteria gets a default Criterion and an empty outcome. For
        // example, with three criteria the fourth row is blank. A Pending criterion reads "…"
        // while the test runs and "не проверено" once it is Done.
        const bool has = static_cast<size_t>(row) < r.criteria.size();
        const Criterion c2 = has ? r.criteria[static_cast<size_t>(row)] : Criterion {};
        // What a test cut off had no time to show was not judged.
        const QString outcome = !has                                                     ? QString()
            : c2.outcome == Outcome::Pending && stage == work::FunctionTest::Stage::Done ? QString("не проверено")
                                                                                         : OutcomeWord(c2.outcome);
        const QString texts[] = { qs(c2.name), qs(c2.value), qs(c2.limit), outcome };
        for (int col = 0; col < 4; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            // A failed criterion colours all four of its cells red. Blank rows keep the default
            // colour.
            if (c2.outcome == Outcome::Fail && has)
                item->setForeground(QColor(190, 0, 0));
            criteria_->setItem(row, col, item);
        }
    }
    const bool done = stage == work::FunctionTest::Stage::Done;
    state_->setText(qs(t.StateText()));
    // Green for a pass; red for a fail and for what keeps the test from
    // starting; amber for a test cut off.
    const bool blocked = stage == work::FunctionTest::Stage::Ready && !form_.FunctionTestStartProblem().empty();
    state_->setStyleSheet(done ? (r.pass            ? "color: darkgreen"
                                  : t.Interrupted() ? "color: #b06000"
                                                    : "color: #b00000")
            : blocked          ? "color: #b00000"
                               : "");
    // "Пуск" needs Ready with no start problem. "Газ снят" works only while the gas is on or due
    // to be removed.
    start_->setEnabled(stage == work::FunctionTest::Stage::Ready && !blocked);
    removed_->setEnabled(stage == work::FunctionTest::Stage::GasOn || stage == work::FunctionTest::Stage::RemoveGas);
    // The demo's gas goes on only once the clock runs, and can always go.
    demo_->setEnabled(t.Running() || demo_->isChecked());
    // A calibration answers a detector found off, not a test cut off.
    span_->setVisible(done && !r.pass && !t.Interrupted());
    // The cylinder and the criteria can be changed only while the test is Idle or Ready.
    const bool settable = idle || stage == work::FunctionTest::Stage::Ready;
    cylinderButton_->setEnabled(settable);
    tolerance_->setEnabled(settable);
    for (QSpinBox* s : alarm_)
        s->setEnabled(settable);
    defaults_->setEnabled(settable);
}

// Every close path reaches here: accept from "Градуировка...", reject from "Закрыть", Escape or
// the title bar.
void FunctionTestWindow::done(int result)
{
    // A test under way is cut off only when the technician says so.
    bool close = true;
    // close starts true, so if the form's question throws, the error is reported and the window
    // still closes.
    Guarded([&] { close = form_.FunctionTestMayClose(); });
    if (!close)
        return;
    // A test under way ends with what it has shown; the demo's gas goes.
    Guarded([this] {
        // Unchecking fires toggled, which switches the demo gas off before the test is closed.
        if (demo_->isChecked())
            demo_->setChecked(false);
        form_.FunctionTestClose(spanAsked_);
    });
    // This runs even if FunctionTestClose threw, since Guarded swallows the exception.
    QDialog::done(result);
}

} // namespace zor::ui
