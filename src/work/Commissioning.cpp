/*
 * Brings new detectors onto the bus one at a time, as a phase machine stepped by a timer.
 * FindNew() starts Waiting, which probes the factory address, and any sign of an answer leads to
 * Probing, whose kFactoryProbes probes Judge() decides. A single detector with a known, new serial
 * number gets a free address, checked by probing it. It then goes through Reading, WritingParams,
 * WritingAddress and VerifyReading, and Finish() records the outcome as a row. Each probe
 * snapshots the link figures of its address, and the difference after kProbeWaitMs shows garbled
 * or stray traffic. AloneAtFactory() compares against a snapshot taken when the detector was
 * found, and any second detector ends the run.
 */
#include "work/Commissioning.h"

#include "config/Compare.h"
#include "config/RestorePlan.h"
#include "device/Device.h"
#include "device/Registers.h"
#include "device/Tables.h"
#include "journal/JournalRecord.h"

#include <cctype>

namespace zor::work {

namespace {

std::string ModelOf(int32_t serial)
{
    const auto model = ClassifyModel(serial);
    // Empty when the serial number fits no model.
    return model ? std::string(ModelNames[static_cast<size_t>(*model)]) : std::string();
}

std::string SerialWord(int32_t serial)
{
    return "№ " + journal::SerialText(serial);
}

// What the line brought from an address since was that answered no request
// of it: bytes that failed the frame check, frames of another address or
// request, answers too late. A second detector at the address makes them.
uint32_t StraySince(const bus::LinkFigures& now, const bus::LinkFigures& was)
{
    // Counter differences since the snapshot was; each term counts only what arrived after it.
    return (now.otherAddress - was.otherAddress) + (now.mismatched - was.mismatched) + (now.late - was.late);
}

} // namespace

Commissioning::Commissioning(EventLoop& loop, CommissionWindow& window)
    : loop_(loop)
    , window_(window)
    , timer_(loop.createTimer())
{
    // The timer is only enabled by FindNew() and stops in Halt() and End().
    timer_->setInterval(kTickMs);
    timer_->setHandler([this] { Tick(); });
}

std::string Commissioning::FollowingTag(const std::string& tag)
{
    size_t digits = tag.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(tag[digits - 1])))
        --digits;
    // A tag without trailing digits, or with more than 9 of them, stays as it is, so std::stol is
    // never given too many digits. "D-09" becomes "D-10", "D-099" becomes "D-100" and "D-007"
    // becomes "D-8".
    if (digits == tag.size() || tag.size() - digits > 9)
        return tag;
    return tag.substr(0, digits) + std::to_string(std::stol(tag.substr(digits)) + 1);
}

void Commissioning::Begin(uint8_t factory, config::Configuration templ, Next next)
{
    factory_ = factory;
    template_ = std::move(templ);
    next_ = std::move(next);
    // Forgets the rows done and the addresses found taken by earlier runs.
    rows_.clear();
    answering_.clear();
    current_.reset();
    probe_.reset();
    stopping_ = false;
    Set(Phase::Idle, "Подключите новый прибор и нажмите «Найти».", Tone::Neutral);
}

void Commissioning::End()
{
    // Unlike Halt(), goes to Idle without calling OnChanged.
    timer_->setEnabled(false);
    probe_.reset();
    current_.reset();
    stopping_ = false;
    phase_ = Phase::Idle;
}

void Commissioning::SetNext(Next next)
{
    next_ = std::move(next);
}

void Commissioning::Set(Phase phase, const std::string& status, Tone tone)
{
    // phaseSince_ moves only when the phase changes, so a new status within a phase, as Stop()
    // sets, does not restart ReadOverdue()'s time.
    if (phase != phase_)
        phaseSince_ = loop_.tickCount();
    phase_ = phase;
    status_ = status;
    tone_ = tone;
    if (OnChanged)
        OnChanged();
}

bool Commissioning::FindNew()
{
    // Refused without a template, while a run is going, or without a ready link; the caller gets
    // false.
    if (!template_ || phase_ != Phase::Idle)
        return false;
    // The probes go out as every command's requests do: on an open port.
    if (!window_.LinkReady())
        return false;
    stopping_ = false;
    heard_.clear();
    probe_.reset();
    timer_->setEnabled(true);
    WaitAgain("");
    return true;
}

void Commissioning::WaitAgain(const std::string& before)
{
    heard_.clear();
    // With a preceding result the text starts with it and the tone is Done.
    Set(Phase::Waiting, before + "Ожидание нового прибора по адресу " + std::to_string(factory_) + ": подключите его.",
        before.empty() ? Tone::Waiting : Tone::Done);
}

void Commissioning::Stop()
{
    if (phase_ == Phase::Idle)
        return;
    // While busy the stop is only noted; a successful Finish() acts on it, and a failure halts
    // anyway.
    if (Busy()) {
        stopping_ = true;
        Set(phase_, status_ + " Остановка после этого прибора.", tone_);
        return;
    }
    Halt("Остановлено. Подключите новый прибор и нажмите «Найти».", Tone::Neutral);
}

void Commissioning::Halt(const std::string& status, Tone tone)
{
    timer_->setEnabled(false);
    probe_.reset();
    stopping_ = false;
    Set(Phase::Idle, status, tone);
}

void Commissioning::Send(uint8_t address)
{
    // The figures are snapshotted before the request goes out, so Collect() counts only what this
    // probe brought.
    probe_ = Probe { address, loop_.tickCount(), window_.Figures(address), std::nullopt };
    window_.ProbeSerial(address, *this);
}

void Commissioning::Answer(const bus::BusRequest& request, const uint16_t* values, int count)
{
    // Only a read-holding answer from the probed address of exactly ProbeBlock.count registers
    // sets the serial number, from the first two values.
    if (probe_ && probe_->address == request.address && count == ProbeBlock.count && request.function == FnReadHolding)
        probe_->serial = SerialNumber(values[0], values[1]);
}

std::optional<ProbeHeard> Commissioning::Collect()
{
    // Nothing is judged until kProbeWaitMs has passed since sending, whether or not an answer
    // came.
    if (!probe_ || loop_.tickCount() - probe_->sentAt < kProbeWaitMs)
        return std::nullopt;
    // Kept for CheckFree(), since probe_ is cleared below and the candidate may have changed
    // meanwhile.
    probeAddress_ = probe_->address;
    const bus::LinkFigures& now = window_.Figures(probe_->address);
    const bus::LinkFigures& was = probe_->before;
    ProbeHeard heard;
    heard.serial = probe_->serial;
    heard.garbled = now.garbled - was.garbled;
    heard.stray = StraySince(now, was);
    probe_.reset();
    return heard;
}

void Commissioning::Tick()
{
    // inTick_ stops a nested tick from stepping again while a step runs, and nothing is sent while
    // the window may not ask.
    if (inTick_ || !window_.MayAsk())
        return;
    inTick_ = true;
    Step();
    inTick_ = false;
}

void Commissioning::Step()
{
    switch (phase_) {
    case Phase::Waiting:
    case Phase::Probing:
    case Phase::CheckingFree: {
        // While nobody new answers, the address the next one is to get is
        // made sure of first: it costs the detector's turn nothing.
        const bool checking = phase_ == Phase::CheckingFree || (phase_ == Phase::Waiting && !FreeAddress());
        if (!probe_) {
            // One probe out at a time; its result is collected on a later tick.
            Send(checking ? Candidate() : factory_);
            return;
        }
        const std::optional<ProbeHeard> heard = Collect();
        if (!heard)
            return;
        if (checking)
            CheckFree(*heard);
        else if (phase_ == Phase::Waiting)
            Wait(*heard);
        else if (heard_.push_back(*heard); heard_.size() == kFactoryProbes)
            Judge();
        return;
    }
    case Phase::VerifyReading:
        if (ReadOverdue())
            return;
        // Only a panel read at the new address completed after the address write counts.
        if (window_.PanelReads() > readsBefore_ && window_.SelectedRead(current_->address))
            Verify();
        return;
    case Phase::Reading:
        if (ReadOverdue())
            return;
        if (window_.SelectedRead(factory_))
            ReadDone();
        return;
    case Phase::WritingParams:
        // A detector whose template was not written is not moved: it stays
        // at the factory address, to be disconnected.
        if (!window_.Written()) {
            LeftAtFactory("настройки шаблона не записаны", "Настройки шаблона не записаны в прибор");
            return;
        }
        // When false, AloneAtFactory() has already finished the detector.
        if (!AloneAtFactory())
            return;
        Set(Phase::WritingAddress,
            "Прибор " + SerialWord(current_->serial) + ": запись адреса " + std::to_string(current_->address) + "...",
            Tone::Working);
        // Snapshots taken before the write, so Verify() sees only what followed it.
        readsBefore_ = window_.PanelReads();
        atNew_ = window_.Figures(current_->address);
        window_.WriteAddress(current_->address);
        return;
    case Phase::WritingAddress:
        // A failed address write that had not yet moved it: the detector
        // is still in the tree at the factory address.
        if (const TDevice* dev = window_.Devices().at(factory_);
            !window_.Written() && dev && dev->Serial == current_->serial) {
            // Its echo garbled by another detector's answer: it may have
            // moved all the same.
            if (AloneAtFactory())
                LeftAtFactory("адрес не записан", "Адрес не записан в прибор");
            return;
        }
        // The write's own read at the new address is the check's, when it
        // came; else one is asked for.
        Set(Phase::VerifyReading,
            "Прибор " + SerialWord(current_->serial) + ": проверка настроек по адресу "
                + std::to_string(current_->address) + "...",
            Tone::Working);
        // Reuses the write's own read at the new address when it came, else asks for one.
        if (window_.PanelReads() > readsBefore_ && window_.SelectedRead(current_->address))
            Verify();
        else
            window_.ReadSelected();
        return;
    case Phase::Idle:
        return;
    }
}

void Commissioning::Wait(const ProbeHeard& heard)
{
    // Silence: the next one is waited for. Whatever answers is probed twice
    // more before anything is written to it.
    if (!heard.serial && !heard.garbled && !heard.stray)
        return;
    // The probing starts over with this probe as the first of kFactoryProbes.
    heard_ = { heard };
    Set(Phase::Probing, "Новый прибор отвечает по адресу " + std::to_string(factory_) + ": проверка...", Tone::Working);
}

void Commissioning::LeftAtFactory(const std::string& result, const std::string& what)
{
    // Takes the record at the factory address out of the tree before the outcome is recorded.
    window_.DropNew(factory_);
    Finish(result,
        what + " " + SerialWord(current_->serial) + ". Прибор оставлен по адресу " + std::to_string(factory_)
            + "; отключите его.",
        false);
}

bool Commissioning::ReadOverdue()
{
    // Measured from entering the phase, against kReadLimitMs.
    if (loop_.tickCount() - phaseSince_ <= kReadLimitMs)
        return false;
    // Unread because another detector's answers garble its own.
    if (phase_ == Phase::Reading && !AloneAtFactory())
        return true;
    // Only while Reading is the detector at the factory address; in VerifyReading it has moved and
    // stays in the tree.
    if (phase_ == Phase::Reading)
        window_.DropNew(factory_);
    Finish("не прочитан", "Прибор " + SerialWord(current_->serial) + " не прочитан.", false);
    return true;
}

void Commissioning::Judge()
{
    const AddressFinding found = JudgeProbes(heard_);
    const std::string at = "по адресу " + std::to_string(factory_);
    if (found.what == AtAddress::Several) {
        window_.AddLog("Ввод в эксплуатацию: " + at + " отвечают несколько приборов");
        Halt("По адресу " + std::to_string(factory_)
                + " отвечают два прибора или более (ответы искажены или различны). Оставьте подключённым только "
                  "один новый прибор и нажмите «Найти».",
            Tone::Failed);
        return;
    }
    // One that answered once and fell silent again (still being connected)
    // is waited for as before.
    if (found.what == AtAddress::Nobody) {
        WaitAgain("");
        return;
    }
    if (ModelOf(found.serial).empty()) {
        Halt("Прибор " + at + " отвечает номером " + journal::SerialText(found.serial)
                + ", который не принадлежит ни одной модели ZOR. Отключите его и нажмите «Найти».",
            Tone::Failed);
        return;
    }
    // A serial number already in the tree at any address is refused.
    for (int a = 1; a < DeviceTable::Size; ++a)
        if (const TDevice* d = window_.Devices().at(a); d && d->Serial == found.serial) {
            Halt(
                "Прибор " + SerialWord(found.serial) + " уже есть в дереве. Подключите новый прибор и нажмите «Найти».",
                Tone::Failed);
            return;
        }
    // The address is filled in by Take(). The tag offered for the next detector, when empty, is
    // taken from the journal's site for this serial.
    current_ = Current { found.serial, ModelOf(found.serial), 0, next_.tag };
    // Baseline for every later AloneAtFactory() check.
    atFactory_ = window_.Figures(factory_);
    if (journal::JournalStore* store = window_.Store(); store && current_->tag.empty())
        current_->tag = store->Site(found.serial);
    if (const std::optional<uint8_t> address = FreeAddress()) {
        Take(*address);
        return;
    }
    Set(Phase::CheckingFree, "Найден прибор " + SerialWord(found.serial) + ". Поиск свободного адреса...",
        Tone::Working);
}

uint8_t Commissioning::Candidate() const
{
    // Addresses found answering outside the tree and those of detectors already done are skipped,
    // starting from next_.address.
    std::set<uint8_t> taken = answering_;
    for (const CommissionedRow& r : rows_)
        taken.insert(r.address);
    // 0 when no address is left.
    return NextFreeAddress(window_.Devices(), factory_, next_.address, taken).value_or(0);
}

std::optional<uint8_t> Commissioning::FreeAddress() const
{
    // Made sure of for the address the next one is to get as it stands.
    const uint8_t candidate = Candidate();
    // Valid only while the candidate is the very address found silent: with free_ at 5 and 5 taken
    // meanwhile, the candidate 6 gives none and is probed.
    if (candidate != 0 && free_ == candidate)
        return candidate;
    return std::nullopt;
}

void Commissioning::CheckFree(const ProbeHeard& heard)
{
    const uint8_t candidate = probeAddress_;
    // A candidate that answered, or whose answer came garbled, is taken.
    if (heard.serial || heard.garbled || heard.stray) {
        answering_.insert(candidate);
        window_.AddLog("Ввод в эксплуатацию: адрес " + std::to_string(candidate) + " занят прибором вне дерева");
    } else {
        free_ = candidate;
    }
    // No candidate left ends the run, even from Waiting, where no detector is current yet.
    if (Candidate() == 0) {
        current_.reset();
        Halt("Свободных адресов на шине нет.", Tone::Failed);
        return;
    }
    // During Waiting the silent address is only kept in free_ for the detector to come.
    if (phase_ == Phase::CheckingFree && FreeAddress())
        Take(*FreeAddress());
}

void Commissioning::Take(uint8_t address)
{
    current_->address = address;
    // Hands the record at the factory address to the window as the new detector's.
    window_.TakeNew(factory_, current_->serial);
    Set(Phase::Reading,
        "Прибор " + current_->model + " " + SerialWord(current_->serial) + " → адрес " + std::to_string(address)
            + (current_->tag.empty() ? "" : ", «" + current_->tag + "»") + ": чтение...",
        Tone::Working);
}

bool Commissioning::AloneAtFactory()
{
    // Garbled bytes, not late answers: a slow detector alone makes those.
    const bus::LinkFigures& now = window_.Figures(factory_);
    if (now.garbled == atFactory_.garbled && now.otherAddress == atFactory_.otherAddress)
        return true;
    const std::string serial = SerialWord(current_->serial);
    const std::string at = std::to_string(factory_);
    // Text for the journal row and the status, matched to what had been written when it was found.
    const std::string notWritten = phase_ == Phase::WritingAddress ? "запись адреса не подтверждена"
        : phase_ == Phase::WritingParams                           ? "адрес не записан"
                                                                   : "не записан";
    const std::string what = phase_ == Phase::WritingAddress
        ? "запись адреса в прибор " + serial + " не подтверждена, он может отвечать по адресу " + at + " или "
            + std::to_string(current_->address) + " в режиме записи"
        : phase_ == Phase::WritingParams ? "настройки шаблона записаны в прибор " + serial + ", адрес не записан"
                                         : "в прибор " + serial + " ничего не записано";
    window_.AddLog("Ввод в эксплуатацию: по адресу " + at + " отвечают несколько приборов");
    window_.DropNew(factory_);
    Finish("по адресу " + at + " отвечают несколько приборов; " + notWritten,
        "По адресу " + at + " отвечают два прибора или более: " + what
            + ". Оставьте подключённым только один новый прибор.",
        false);
    // The caller must stop its step: the detector is already finished.
    return false;
}

void Commissioning::ReadDone()
{
    if (!AloneAtFactory())
        return;
    const TDevice& dev = *window_.Devices().at(factory_);
    // A plan from the read settings to the template; a non-empty refusal means the template does
    // not fit this detector.
    const config::Restore plan = config::RestorePlan(config::FromDevice(dev, ""), *template_, false, ',');
    if (!plan.Refusal.empty()) {
        window_.DropNew(factory_);
        Finish("шаблон не подходит: " + plan.Refusal,
            "Шаблон не подходит прибору " + SerialWord(current_->serial) + ": " + plan.Refusal
                + ". Прибор оставлен по адресу " + std::to_string(factory_) + "; отключите его.",
            false);
        return;
    }
    if (journal::JournalStore* store = window_.Store(); store && !current_->tag.empty())
        store->SetSite(current_->serial, current_->tag);
    Set(Phase::WritingParams, "Прибор " + SerialWord(current_->serial) + ": запись настроек шаблона...", Tone::Working);
    if (!window_.WriteTemplate(*template_))
        LeftAtFactory("настройки шаблона не записаны", "Настройки шаблона не записаны в прибор");
}

void Commissioning::Verify()
{
    const uint8_t address = current_->address;
    const TDevice& dev = *window_.Devices().at(address);
    // It answered at its new address with its own serial number, and
    // nothing else answered there meanwhile.
    const bus::LinkFigures& now = window_.Figures(address);
    // Garbled bytes and stray frames at the new address since the address write both count against
    // it.
    const uint32_t stray = (now.garbled - atNew_.garbled) + StraySince(now, atNew_);
    if (SerialNumber(dev.Regs[RegSerialLo], dev.Regs[RegSerialHi]) != current_->serial || stray > 0) {
        Finish("не найден по адресу " + std::to_string(address),
            "Прибор " + SerialWord(current_->serial) + " не отвечает по адресу " + std::to_string(address) + " один.",
            false);
        return;
    }
    const config::Configuration held = config::FromDevice(dev, "");
    // The template's settings, at the line the detector was given.
    config::Configuration expected = *template_;
    // The template's Line is replaced by the detector's own, so only the other settings are
    // compared.
    expected.Line = held.Line;
    const std::vector<config::Difference> differences = config::Compare(held, expected, ',');
    if (differences.empty()) {
        Finish("введён",
            "Прибор " + SerialWord(current_->serial) + " введён по адресу " + std::to_string(current_->address)
                + (current_->tag.empty() ? "" : " («" + current_->tag + "»)") + ".",
            true);
        return;
    }
    std::string names;
    for (const config::Difference& d : differences)
        names += (names.empty() ? "" : ", ") + d.Name;
    Finish("настройки не совпадают с шаблоном: " + names,
        "Прибор " + SerialWord(current_->serial) + " по адресу " + std::to_string(current_->address)
            + ": настройки не совпадают с шаблоном (" + names + ").",
        false);
}

void Commissioning::Finish(const std::string& result, const std::string& status, bool ok)
{
    CommissionedRow row;
    // Not moved yet: it is still at the factory address.
    row.address = phase_ == Phase::Reading || phase_ == Phase::WritingParams || phase_ == Phase::WritingAddress
        ? factory_
        : current_->address;
    row.serial = current_->serial;
    row.model = current_->model;
    // The gas is named only while the record at that address still belongs to this serial number.
    if (const TDevice* dev = window_.Devices().at(row.address); dev && dev->Serial == row.serial)
        row.gas = std::string(Gases[GasCode(*dev)].Formula);
    row.tag = current_->tag;
    row.result = result;
    rows_.push_back(row);
    window_.AddLog(
        "Ввод в эксплуатацию: " + SerialWord(row.serial) + ", адрес " + std::to_string(row.address) + ": " + result);
    if (!ok) {
        current_.reset();
        Halt(status + " Затем нажмите «Найти».", Tone::Failed);
        return;
    }
    // The next one goes after it, under the tag that follows its own.
    next_.address = static_cast<uint8_t>(row.address < 247 ? row.address + 1 : 1);
    free_.reset();
    // The tag advances only when the offered tag was used by this row.
    if (!next_.tag.empty() && next_.tag == row.tag)
        next_.tag = FollowingTag(row.tag);
    current_.reset();
    // A stop asked while busy takes effect here, after the success is recorded.
    if (std::exchange(stopping_, false)) {
        Halt(status + " Остановлено.", Tone::Done);
        return;
    }
    WaitAgain(status + " ");
}

} // namespace zor::work
