#include "app/ServiceJournal.h"

#include "app/JournalReadings.h"
#include "device/Tables.h"
#include "runtime/NumberFormat.h"

namespace zor {

namespace {
constexpr std::string_view kAbandoned = "Операция прервана";
// What a record says until its operation has ended.
constexpr std::string_view kRunning = "не завершено";
constexpr std::string_view kClosed = "Режим записи закрыт";

bool IsLora(journal::Operation op)
{
    return op == journal::Operation::LoraRadio || op == journal::Operation::LoraKeys;
}

// The operations of one write outside any write chain.
bool IsSingleWrite(journal::Operation op)
{
    return op == journal::Operation::CurrentTrim || op == journal::Operation::ClosePermission;
}
} // namespace

ServiceJournal::ServiceJournal(EventLoop& loop, Sources sources)
    : src_(std::move(sources))
    , wait_(loop.createTimer())
    , offer_({ loop, src_.dialogs, src_.bus, src_.window, src_.devices, *this })
{
    wait_->setInterval(kLeftWaitMs);
    wait_->setHandler([this] {
        wait_->setEnabled(false);
        if (phase_ == Phase::AwaitingLeft)
            Write(false);
    });
}

void ServiceJournal::Attach(journal::JournalStore* store, const journal::WallClock* clock)
{
    store_ = store;
    clock_ = clock;
    unavailable_ = {};
    Notify();
}

void ServiceJournal::Unavailable(journal::WriteProblem why)
{
    unavailable_ = std::move(why);
    Notify();
}

journal::WriteProblem ServiceJournal::NotRecording() const
{
    return store_ ? store_->Problem() : unavailable_;
}

void ServiceJournal::Notify()
{
    const std::string now = NotRecording().text;
    if (now == toldProblem_)
        return;
    toldProblem_ = now;
    if (OnRecordingChanged)
        OnRecordingChanged();
}

int64_t ServiceJournal::OpenRecord() const
{
    return phase_ == Phase::Running ? record_.id : 0;
}

bool ServiceJournal::Proceed(forms::DialogOwner owner)
{
    // Whether the journal can record is found by writing, now: the disk may
    // have filled since the last record, or been given space.
    if (Reopen && ((store_ && store_->ReadOnly()) || (!store_ && !unavailable_.empty())))
        Reopen();
    if (store_) {
        store_->Probe();
        Notify();
    }
    owner_ = owner;
    const journal::WriteProblem why = NotRecording();
    asked_ = !why.empty();
    if (!why.empty())
        return AskWithout(why);
    AskTechnicianOnce(owner);
    return true;
}

void ServiceJournal::AskTechnicianOnce(forms::DialogOwner owner)
{
    if (!store_ || !Settings.technician.empty() || std::exchange(technicianAsked_, true))
        return;
    owner_ = owner;
    // No read slips in while the window is open.
    const bool reading = src_.window.Reading();
    src_.window.HoldReading();
    const std::optional<std::string> name = src_.dialogs.inputText(owner_, "Журнал",
        "Кто выполняет работы? Фамилия И.О. попадёт в журнал и в протокол (можно оставить пустым):", "");
    src_.window.WaitReadIdle();
    src_.window.ResumeReading(reading);
    if (name && !name->empty()) {
        Settings.technician = *name;
        if (OnSettingsChanged)
            OnSettingsChanged();
    }
}

bool ServiceJournal::AskWithout(const journal::WriteProblem& why)
{
    // No read slips in while the box is open; the first write follows it.
    const bool reading = src_.window.Reading();
    src_.window.HoldReading();
    const bool yes = src_.dialogs.message(owner_, forms::MessageKind::Confirmation,
                         "Журнал не ведётся (" + why.brief + "). Записать в прибор без записи в журнал?",
                         forms::MessageButtons::YesNoDefaultNo)
        == forms::Answer::Yes;
    src_.window.WaitReadIdle();
    src_.window.ResumeReading(reading);
    return yes;
}

bool ServiceJournal::Began(journal::Operation op, uint8_t address, const std::vector<RegisterWrite>& plan)
{
    // One that never told its end (a trim whose echo never came) ends here.
    Ended(false, kAbandoned);
    Flush();
    const TDevice* dev = src_.devices.at(address);
    if (!store_ || !clock_ || !dev)
        return true;
    phase_ = Phase::Running;
    op_ = op;
    address_ = address;
    found_ = *dev;
    refusal_.clear();
    expiredCylinder_ = false;
    record_ = NewRecord(op, address, *dev);
    record_.finished = false;
    record_.result = std::string(kRunning);
    plan_ = plan;
    loraFound_ = loraRead_ && loraReadAddress_ == address ? loraRead_ : std::nullopt;
    loraTarget_ = src_.lora;
    AddDetails();
    record_.readings = Readings(false);
    endedResult_.clear();
    // The record goes in before anything goes out. The disk may have filled
    // since the journal last wrote: a record that cannot be written is asked
    // about now, unless the technician has just been asked.
    if (Save()) {
        KeepFound();
        return true;
    }
    if (std::exchange(asked_, false))
        return true;
    phase_ = Phase::Idle;
    record_ = {};
    // The question lets reads and the selection go on meanwhile.
    return AskWithout(NotRecording()) && src_.window.SelAddr() == address && src_.window.PanelRead();
}

void ServiceJournal::AddDetails()
{
    auto& details = record_.details;
    switch (op_) {
    case journal::Operation::Span: {
        // Firmware before 15.52 takes the test gas in the gas's first unit.
        const stGas& gas = Gases[GasCode(found_)];
        const bool firstUnit = (found_.Regs[RegOptions] & OptSecondUnit) && found_.Regs[RegVersion] < 1552;
        details.push_back({ "Концентрация ПГС, " + UnitText(firstUnit ? gas.Unit1 : UnitInUse(found_)),
            Scaled(found_, src_.spanValue()) });
        expiredCylinder_ = !Settings.cylinderLot.empty() && CylinderExpired();
        if (!Settings.cylinderLot.empty()) {
            details.push_back({ "Баллон ПГС, партия", Settings.cylinderLot });
            details.push_back({ "Баллон ПГС, аттестованная концентрация", Settings.cylinderConc });
            if (Settings.cylinderExpiry)
                details.push_back({ "Баллон ПГС, годен до",
                    journal::DateText(*Settings.cylinderExpiry) + (CylinderExpired() ? " (срок истёк)" : "") });
        }
        break;
    }
    case journal::Operation::CurrentTrim: {
        const DevicePanel& p = src_.panel;
        details.push_back({ "Испытательный ток",
            p.RBt04mA.checked()       ? "4 мА"
                : p.RBt20mA.checked() ? "20 мА"
                                      : "1 мА" });
        details.push_back({ "Измеренный ток, мА", FormatFixed(p.EditCurr.value(), 15, 2, ',') });
        break;
    }
    case journal::Operation::LoraKeys:
        // The keys themselves are never kept: only whether they changed.
        details.push_back({ "Ключи LoRaWAN изменены",
            !loraFound_ ? "не известно (ключи прибора не прочитаны)"
                : loraFound_->AppSKey != src_.lora.AppSKey || loraFound_->NwkSKey != src_.lora.NwkSKey ? "да"
                                                                                                       : "нет" });
        break;
    case journal::Operation::RestoreConfig:
        details = std::exchange(restoreDetails_, {});
        break;
    default:
        break;
    }
}

void ServiceJournal::Stepped(std::string_view step)
{
    if (phase_ != Phase::Running)
        return;
    // Written with the step confirmed before it, which goes just before.
    record_.stoppedAt = std::string(step);
    Save();
}

void ServiceJournal::Confirmed()
{
    if (phase_ != Phase::Running)
        return;
    record_.confirmed = record_.stoppedAt;
    // The closing write of a detector left open is its one step.
    if (op_ == journal::Operation::ClosePermission)
        Ended(true, kClosed);
}

void ServiceJournal::Ended(bool ok, std::string_view text)
{
    if (phase_ != Phase::Running)
        return;
    record_.finished = true;
    record_.success = ok;
    record_.result = !ok && !refusal_.empty() ? refusal_ : std::string(text);
    if (ok && op_ == journal::Operation::Span && expiredCylinder_)
        record_.result += journal::kExpiredCylinderNote;
    if (ok)
        record_.stoppedAt.clear();
    endedResult_ = record_.result;
    phase_ = Phase::Ended;
    // Complete at once: the values after may never come.
    Save();
}

void ServiceJournal::ClosedAfterFailure(std::string_view how)
{
    // Told after the end, or later still, when the lost port came back: the
    // operation's record is brought up to date wherever it stands.
    if (!store_ || !record_.id || record_.success || endedResult_.empty())
        return;
    record_.result = endedResult_ + " — " + std::string(how);
    Save();
}

ServiceJournal::Need ServiceJournal::AfterEnd(bool follows)
{
    if (phase_ != Phase::Ended)
        return Need::Nothing;
    phase_ = Phase::AwaitingLeft;
    wait_->setEnabled(true);
    if (follows)
        return Need::Nothing;
    return IsLora(op_) ? Need::Lora : Need::Panel;
}

void ServiceJournal::Moved(uint8_t address)
{
    if (phase_ != Phase::Idle)
        address_ = address;
}

void ServiceJournal::Selected()
{
    Flush();
    offer_.Selected();
}

void ServiceJournal::PanelDecoded(uint8_t address)
{
    if (phase_ == Phase::AwaitingLeft && address == address_ && !IsLora(op_))
        Write(true);
    if (phase_ == Phase::Idle)
        offer_.Decoded(address);
}

void ServiceJournal::LoraDecoded(uint8_t address)
{
    loraRead_ = src_.lora;
    loraReadAddress_ = address;
    if (phase_ == Phase::AwaitingLeft && address == address_ && IsLora(op_))
        Write(true);
}

void ServiceJournal::Refused(std::string_view text)
{
    if (phase_ == Phase::Running)
        refusal_ = std::string(text);
}

void ServiceJournal::TimedOut()
{
    // A single write outside any operation: its time-out ends it here.
    if (phase_ == Phase::Running && IsSingleWrite(op_))
        Ended(false, "Timeout!");
    else if (phase_ == Phase::AwaitingLeft)
        Write(false);
}

void ServiceJournal::Flush()
{
    // An operation still running ends as it ends; only what waits for its
    // values after is written now.
    if (phase_ == Phase::Ended || phase_ == Phase::AwaitingLeft)
        Write(false);
}

std::string ServiceJournal::SpanQuestion() const
{
    return ExpiredCylinderQuestion("Выполнить градуировку?");
}

std::string ServiceJournal::ExpiredCylinderQuestion(std::string_view action) const
{
    return CylinderExpired() ? "Срок годности баллона ПГС истёк (" + journal::DateText(*Settings.cylinderExpiry) + "). "
            + std::string(action)
                             : std::string();
}

bool ServiceJournal::CylinderExpired() const
{
    return Settings.cylinderExpiry && clock_ && *Settings.cylinderExpiry < journal::LocalDate(clock_->now());
}

std::string ServiceJournal::CalibrationHint(int32_t serial) const
{
    if (!store_ || !clock_)
        return {};
    const journal::Due due = journal::DueOfSerial(*store_, serial, clock_->now(), Settings.intervalMonths);
    std::string hint = due.state == journal::DueState::Overdue || due.state == journal::DueState::Unknown
        ? journal::DueHint(due)
        : std::string();
    // A detector never tested with gas is not marked: the function test is
    // the site's to introduce; one tested once is due again.
    const journal::Due test = journal::DueOfSerial(
        *store_, serial, clock_->now(), Settings.testIntervalMonths, journal::Operation::FunctionTest);
    if (test.state == journal::DueState::Overdue || test.state == journal::DueState::Failed)
        hint += (hint.empty() ? "" : "; ") + journal::DueHint(test);
    return hint;
}

int64_t ServiceJournal::RecordTest(uint8_t address, const TDevice& device, const TestOutcome& outcome,
    std::vector<journal::Detail> details, const std::string& curve)
{
    if (!store_ || !clock_)
        return 0;
    journal::JournalRecord r = NewRecord(journal::Operation::FunctionTest, address, device);
    r.success = outcome.passed;
    r.finished = !outcome.interrupted;
    r.result = outcome.verdict;
    r.details = std::move(details);
    // The detector's settings during the test; it wrote nothing.
    r.readings = RegisterReadings(device, nullptr, {});
    r.id = store_->Append(r);
    if (r.id != 0)
        store_->SetCurve(r.id, curve);
    // A test cut off is over as it is written: it reads as interrupted and
    // goes to the company now, not after the next start.
    if (r.id != 0 && !r.finished)
        store_->MarkOver(r.id);
    Notify();
    if (OnRecord)
        OnRecord(r.id, r);
    return r.id;
}

int64_t ServiceJournal::Correct(
    const journal::JournalRecord& current, const journal::Corrected& fields, const std::string& reason)
{
    if (!store_ || !clock_)
        return 0;
    journal::JournalRecord c = journal::Correction(
        current, fields, reason, NowText() + (Settings.technician.empty() ? "" : ", " + Settings.technician));
    c.id = store_->Append(c);
    Notify();
    if (OnRecord)
        OnRecord(c.id, c);
    return c.id;
}

std::vector<journal::Present> ServiceJournal::Present() const
{
    std::vector<journal::Present> out;
    for (int address = 1; address < DeviceTable::Size; ++address) {
        if (const TDevice* dev = src_.devices.at(address)) {
            journal::JournalRecord r;
            Identify(r, static_cast<uint8_t>(address), *dev);
            out.push_back({ r.serial, r.model });
        }
    }
    return out;
}

std::vector<journal::Reading> ServiceJournal::Readings(bool withLeft) const
{
    // A key write writes none of the radio settings.
    if (IsLora(op_))
        return LoraReadings(loraFound_ ? &*loraFound_ : nullptr, withLeft ? &src_.lora : nullptr,
            op_ == journal::Operation::LoraRadio ? &loraTarget_ : nullptr);
    return RegisterReadings(found_, withLeft ? src_.devices.at(address_) : nullptr, plan_);
}

journal::JournalRecord ServiceJournal::NewRecord(journal::Operation op, uint8_t address, const TDevice& dev) const
{
    journal::JournalRecord r;
    const journal::WallTime now = clock_->now();
    r.unixTime = now.unixTime;
    r.when = journal::LocalText(now);
    r.technician = Settings.technician;
    r.site = store_->Site(dev.Serial);
    Identify(r, address, dev);
    r.operation = std::string(journal::OperationText(op));
    r.kind = static_cast<int>(op);
    return r;
}

bool ServiceJournal::Save()
{
    // A record whose first write failed is written whole at the next.
    const bool ok = record_.id ? store_->Update(record_) : (record_.id = store_->Append(record_)) > 0;
    Notify();
    return ok;
}

void ServiceJournal::Write(bool withLeft)
{
    phase_ = Phase::Idle;
    wait_->setEnabled(false);
    record_.readings = Readings(withLeft);
    const bool ok = Save();
    if (withLeft)
        KeepLeft();
    if (OnRecord)
        OnRecord(ok ? record_.id : 0, record_);
}

} // namespace zor
