/*
 * Drives one commissioning session as a state machine that its own timer ticks every kTickMs.
 * FindNew starts probing the factory address, and Tick advances the phase only while the window's
 * line is idle. Each phase either sends a probe, collects it after kProbeWaitMs, or watches the
 * window's read and write results. An answer is judged by the serial heard and by how much the
 * line's error figures grew between send and collect. After Accept the detector is taken in, read,
 * written, moved, found again and verified, and each outcome passes through Finish, which adds a
 * row and returns to Idle.
 */
#include "app/Commissioning.h"

#include "config/Compare.h"
#include "config/RestorePlan.h"
#include "device/Tables.h"
#include "journal/JournalRecord.h"

#include <cctype>

namespace zor {

namespace {

// Empty when ClassifyModel recognises no model for the serial; Judge treats such an answer as if
// nobody had answered.
std::string ModelOf(int32_t serial)
{
    const auto model = ClassifyModel(serial);
    return model ? std::string(ModelNames[static_cast<size_t>(*model)]) : std::string();
}

std::string SerialWord(int32_t serial)
{
    return "№ " + journal::SerialText(serial);
}

} // namespace

// The handler captures this, which is why copying is deleted; the timer only fires Tick between
// Begin enabling it and End disabling it.
Commissioning::Commissioning(EventLoop& loop, CommissionWindow& window)
    : loop_(loop)
    , window_(window)
    , timer_(loop.createTimer())
{
    timer_->setInterval(kTickMs);
    timer_->setHandler([this] { Tick(); });
}

// Strips the trailing run of digits and adds one to it, so "Boiler 9" gives "Boiler 10" and "A1B2"
// gives "A1B3". Leading zeros are lost: "Tag 007" gives "Tag 8". A tag with no trailing digits, or
// with more than nine, is returned unchanged, which keeps std::stol within range. An empty tag
// comes back empty.
std::string Commissioning::NextTag(const std::string& tag)
{
    size_t digits = tag.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(tag[digits - 1])))
        --digits;
    if (digits == tag.size() || tag.size() - digits > 9)
        return tag;
    return tag.substr(0, digits) + std::to_string(std::stol(tag.substr(digits)) + 1);
}

// Sets the template that FindNew requires and empties every per-session list, including the bus
// rows and the addresses found answering.
void Commissioning::Begin(uint8_t factory, config::Configuration templ)
{
    factory_ = factory;
    template_ = std::move(templ);
    rows_.clear();
    answering_.clear();
    lastTag_.clear();
    proposal_.reset();
    probe_.reset();
    timer_->setEnabled(true);
    Set(Phase::Idle, "Подключите один новый прибор и нажмите «Найти».");
}

// Stops the timer and drops the probe and proposal without calling Set, so OnChanged does not
// fire, and status_ and rows_ keep the last session's text and list.
void Commissioning::End()
{
    timer_->setEnabled(false);
    probe_.reset();
    proposal_.reset();
    phase_ = Phase::Idle;
}

void Commissioning::Set(Phase phase, const std::string& status)
{
    // phaseSince_ restarts only on a real phase change, so Accept's refusal, which re-sets
    // Proposed with a new status, does not reset the time ReadOverdue measures.
    if (phase != phase_)
        phaseSince_ = loop_.tickCount();
    phase_ = phase;
    status_ = status;
    if (OnChanged)
        OnChanged();
}

void Commissioning::FindNew()
{
    // Ignored without a template, or while a detector is mid-turn; from Proposed it discards the
    // pending proposal and starts over.
    if (!template_ || (phase_ != Phase::Idle && phase_ != Phase::Proposed))
        return;
    proposal_.reset();
    // heard_ is emptied so that Tick gathers a fresh set of kFactoryProbes answers.
    heard_.clear();
    Set(Phase::Probing, "Поиск нового прибора по адресу " + std::to_string(factory_) + "...");
}

void Commissioning::Send(uint8_t address)
{
    // Snapshots the address's link figures before the probe goes out, so Collect counts only the
    // errors that arrive during this probe's wait; the serial stays empty until Heard fills it.
    probe_ = Probe { address, loop_.tickCount(), window_.Figures(address), std::nullopt };
    window_.ProbeSerial(address);
}

void Commissioning::Heard(uint8_t address, int32_t serial)
{
    // An answer for another address, or one arriving after Collect reset the probe, is dropped; a
    // second answer within the wait overwrites the first.
    if (probe_ && probe_->address == address)
        probe_->serial = serial;
}

std::optional<ProbeHeard> Commissioning::Collect()
{
    // Returns nothing until kProbeWaitMs has passed since sending. After that it returns the
    // growth of each counter: garbled 4 at send and 5 now gives garbled 1.
    if (!probe_ || loop_.tickCount() - probe_->sentAt < kProbeWaitMs)
        return std::nullopt;
    const LinkFigures& now = window_.Figures(probe_->address);
    const LinkFigures& was = probe_->before;
    ProbeHeard heard;
    heard.serial = probe_->serial;
    heard.garbled = now.garbled - was.garbled;
    heard.stray = (now.otherAddress - was.otherAddress) + (now.mismatched - was.mismatched) + (now.late - was.late);
    probe_.reset();
    return heard;
}

void Commissioning::Tick()
{
    // The window's own writes, search and reads keep the line; nothing here runs while any of them
    // does, so a probe never overlaps them.
    if (!window_.LineIdle())
        return;
    switch (phase_) {
    case Phase::Probing:
    case Phase::CheckingFree:
    case Phase::Verifying: {
        if (!probe_) {
            // A probing phase alternates: one tick sends to the factory address, the candidate or
            // the proposed address, later ticks collect once the wait has passed, and the
            // following tick sends again.
            Send(phase_ == Phase::Probing ? factory_ : phase_ == Phase::CheckingFree ? candidate_ : proposal_->address);
            return;
        }
        const std::optional<ProbeHeard> heard = Collect();
        if (!heard)
            return;
        if (phase_ == Phase::Probing) {
            heard_.push_back(*heard);
            // Only the factory address is probed kFactoryProbes times before judging; the other
            // phases act on each single probe.
            if (heard_.size() == kFactoryProbes)
                Judge();
        } else if (phase_ == Phase::CheckingFree) {
            CheckFree(*heard);
        } else {
            Found(*heard);
        }
        return;
    }
    case Phase::VerifyReading:
        if (ReadOverdue())
            return;
        // Waits for a panel read decoded after Found recorded readsBefore_, and for it to be of
        // the new address, so panel values from before the move are not verified.
        if (window_.PanelReads() > readsBefore_ && window_.SelectedRead(proposal_->address))
            Verify();
        return;
    case Phase::Reading: {
        if (ReadOverdue())
            return;
        // TakeNew selected the detector at the factory address and started its read; until that
        // read is in the panel, the turn waits here, bounded by ReadOverdue.
        if (!window_.SelectedRead(factory_))
            return;
        const TDevice& dev = *window_.Devices().at(factory_);
        // The plan is built without the line settings, because the address is written on its own
        // later, in WritingAddress.
        const config::Restore plan = config::RestorePlan(config::FromDevice(dev, ""), *template_, false, ',');
        if (!plan.Refusal.empty()) {
            window_.DropNew(factory_);
            Finish("шаблон не подходит: " + plan.Refusal,
                "Шаблон не подходит прибору " + SerialWord(proposal_->serial) + ": " + plan.Refusal
                    + ". Прибор оставлен по адресу " + std::to_string(factory_) + "; отключите его.");
            return;
        }
        // The tag goes into the journal's site before any write, so it stays recorded even if a
        // later step fails.
        if (journal::JournalStore* store = window_.Store(); store && !proposal_->tag.empty())
            store->SetSite(proposal_->serial, proposal_->tag);
        if (!window_.WriteTemplate(*template_)) {
            LeftAtFactory("настройки шаблона не записаны", "Настройки шаблона не записаны в прибор");
            return;
        }
        // The next tick only runs once LineIdle reports that the template write has ended, and
        // Written then tells its result.
        Set(Phase::WritingParams, "Запись настроек шаблона...");
        return;
    }
    case Phase::WritingParams:
        // A detector whose template was not written is not moved: it stays
        // at the factory address, to be disconnected.
        if (!window_.Written()) {
            LeftAtFactory("настройки шаблона не записаны", "Настройки шаблона не записаны в прибор");
            return;
        }
        window_.WriteAddress(proposal_->address);
        Set(Phase::WritingAddress, "Запись адреса " + std::to_string(proposal_->address) + "...");
        return;
    case Phase::WritingAddress:
        // A failed address write that had not yet moved it: the detector
        // is still in the tree at the factory address.
        if (const TDevice* dev = window_.Devices().at(factory_);
            !window_.Written() && dev && dev->Serial == proposal_->serial) {
            LeftAtFactory("адрес не записан", "Адрес не записан в прибор");
            return;
        }
        // Any other outcome goes on to probe the new address, including a failed write after which
        // the factory address no longer holds this serial; Found then decides.
        Set(Phase::Verifying, "Поиск прибора по адресу " + std::to_string(proposal_->address) + "...");
        return;
    // These phases wait for the technician's FindNew or Accept.
    case Phase::Idle:
    case Phase::Proposed:
        return;
    }
}

void Commissioning::LeftAtFactory(const std::string& result, const std::string& what)
{
    window_.DropNew(factory_);
    Finish(result,
        what + " " + SerialWord(proposal_->serial) + ". Прибор оставлен по адресу " + std::to_string(factory_)
            + "; отключите его.");
}

bool Commissioning::ReadOverdue()
{
    // Measured from phaseSince_, so the limit counts from entering Reading or VerifyReading. Only
    // in Reading does the detector still sit at the factory address, so only then is it dropped
    // from the tree.
    if (loop_.tickCount() - phaseSince_ <= kReadLimitMs)
        return false;
    if (phase_ == Phase::Reading)
        window_.DropNew(factory_);
    Finish("не прочитан", "Прибор " + SerialWord(proposal_->serial) + " не прочитан.");
    return true;
}

void Commissioning::Judge()
{
    // JudgeProbes decides from all the gathered answers together; a serial whose model is unknown
    // is treated the same as no answer.
    const AddressFinding found = JudgeProbes(heard_);
    const std::string at = "по адресу " + std::to_string(factory_);
    if (found.what == AtAddress::Several) {
        window_.AddLog("Ввод в эксплуатацию: " + at + " отвечают несколько приборов");
        Set(Phase::Idle,
            "По адресу " + std::to_string(factory_)
                + " отвечают два прибора или более (ответы искажены или различны). Оставьте подключённым только "
                  "один новый прибор и нажмите «Найти».");
        return;
    }
    if (found.what == AtAddress::Nobody || ModelOf(found.serial).empty()) {
        Set(Phase::Idle,
            "Новый прибор " + at + " не отвечает. Проверьте подключение и заводской адрес и нажмите «Найти».");
        return;
    }
    const TDevice* known = nullptr;
    // A serial already in the device table means the answering detector is not new; the search
    // starts at address 1.
    for (int a = 1; a < DeviceTable::Size && !known; ++a)
        if (const TDevice* d = window_.Devices().at(a); d && d->Serial == found.serial)
            known = d;
    if (known) {
        Set(Phase::Idle,
            "Прибор " + SerialWord(found.serial) + " уже есть в дереве. Подключите новый прибор и нажмите «Найти».");
        return;
    }
    // The tag comes from the journal's recorded site for this serial if there is one. Otherwise it
    // is one up from the last accepted tag, which is empty for the session's first detector.
    proposal_ = Proposal { found.serial, ModelOf(found.serial), 0, {} };
    if (journal::JournalStore* store = window_.Store())
        proposal_->tag = store->Site(found.serial);
    if (proposal_->tag.empty())
        proposal_->tag = NextTag(lastTag_);
    candidate_ = 0;
    Set(Phase::CheckingFree, "Найден прибор " + SerialWord(found.serial) + ". Поиск свободного адреса...");
    // With candidate_ at 0 this call only picks the first candidate; the next tick probes it.
    CheckFree({});
}

void Commissioning::CheckFree(const ProbeHeard& heard)
{
    // A candidate that answered, or whose answer came garbled, is taken.
    if (candidate_ != 0 && (heard.serial || heard.garbled || heard.stray)) {
        answering_.insert(candidate_);
        window_.AddLog("Ввод в эксплуатацию: адрес " + std::to_string(candidate_) + " занят прибором вне дерева");
    } else if (candidate_ != 0) {
        proposal_->address = candidate_;
        Set(Phase::Proposed,
            "Найден новый прибор " + proposal_->model + " " + SerialWord(proposal_->serial) + ". Предлагается адрес "
                + std::to_string(candidate_) + ".");
        return;
    }
    // Addresses given earlier in this session count as taken even if they have since left the
    // tree, and so do the addresses found answering.
    std::set<uint8_t> taken = answering_;
    for (const CommissionedRow& r : rows_)
        taken.insert(r.address);
    const std::optional<uint8_t> next = NextFreeAddress(window_.Devices(), factory_, 1, taken);
    // With no free address left the search ends without adding a row.
    if (!next) {
        proposal_.reset();
        Set(Phase::Idle, "Свободных адресов на шине нет.");
        return;
    }
    candidate_ = *next;
}

void Commissioning::Accept(uint8_t address, const std::string& tag)
{
    if (phase_ != Phase::Proposed || !proposal_)
        return;
    // The technician may change the proposed address. It must be within 1..247, differ from the
    // factory address, be absent from the tree and not be in answering_; otherwise Proposed stays
    // with a new status.
    if (address < 1 || address > 247 || address == factory_ || window_.Devices().at(address)
        || answering_.count(address)) {
        Set(Phase::Proposed, "Адрес " + std::to_string(address) + " занят или недопустим. Выберите другой.");
        return;
    }
    proposal_->address = address;
    proposal_->tag = tag;
    // lastTag_ follows each accepted tag, so the next detector without a recorded site gets the
    // tag after this one.
    lastTag_ = tag;
    // TakeNew adds the detector at the factory address and starts the read that Reading waits for.
    window_.TakeNew(factory_, proposal_->serial);
    Set(Phase::Reading, "Чтение прибора " + SerialWord(proposal_->serial) + "...");
}

void Commissioning::Found(const ProbeHeard& heard)
{
    const uint8_t address = proposal_->address;
    // No answer, or another serial, at the new address ends the turn, since heard.serial is empty
    // or different.
    if (heard.serial != proposal_->serial) {
        Finish("не найден по адресу " + std::to_string(address),
            "Прибор " + SerialWord(proposal_->serial) + " не отвечает по адресу " + std::to_string(address) + ".");
        return;
    }
    // The read count is recorded before asking for the read, so VerifyReading can tell when a
    // newer read has been decoded.
    readsBefore_ = window_.PanelReads();
    window_.ReadSelected();
    Set(Phase::VerifyReading, "Проверка настроек прибора по адресу " + std::to_string(address) + "...");
}

void Commissioning::Verify()
{
    const TDevice& dev = *window_.Devices().at(proposal_->address);
    const config::Configuration held = config::FromDevice(dev, "");
    // The template's settings, at the line the detector was given.
    config::Configuration expected = *template_;
    // The template's line is replaced by the one read from the detector, so its new address and
    // line settings are never reported as differences.
    expected.Line = held.Line;
    const std::vector<config::Difference> differences = config::Compare(held, expected, ',');
    if (differences.empty()) {
        Finish("введён",
            "Прибор " + SerialWord(proposal_->serial) + " введён по адресу " + std::to_string(proposal_->address)
                + ".");
        return;
    }
    std::string names;
    for (const config::Difference& d : differences)
        names += (names.empty() ? "" : ", ") + d.Name;
    Finish("настройки не совпадают с шаблоном: " + names,
        "Прибор " + SerialWord(proposal_->serial) + " по адресу " + std::to_string(proposal_->address)
            + ": настройки не совпадают с шаблоном (" + names + ").");
}

void Commissioning::Finish(const std::string& result, const std::string& status)
{
    CommissionedRow row;
    // Not moved yet: it is still at the factory address.
    row.address = phase_ == Phase::Reading || phase_ == Phase::WritingParams || phase_ == Phase::WritingAddress
        ? factory_
        : proposal_->address;
    row.serial = proposal_->serial;
    row.model = proposal_->model;
    // The gas is filled in only when the table still holds this serial at that address.
    if (const TDevice* dev = window_.Devices().at(row.address); dev && dev->Serial == row.serial)
        row.gas = std::string(Gases[GasCode(*dev)].Formula);
    row.tag = proposal_->tag;
    row.result = result;
    rows_.push_back(row);
    window_.AddLog(
        "Ввод в эксплуатацию: " + SerialWord(row.serial) + ", адрес " + std::to_string(row.address) + ": " + result);
    // Finish needs proposal_ to be set and resets it.
    proposal_.reset();
    Set(Phase::Idle, status + " Подключите следующий новый прибор и нажмите «Найти».");
}

} // namespace zor
