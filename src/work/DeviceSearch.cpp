// The device search: the probes, a step of TimerFind each, and the search
// across line settings.

#include "work/DeviceSearch.h"

#include "device/Device.h"
#include "device/Registers.h"
#include "device/Tables.h"
#include "journal/JournalRecord.h"
#include "link/PortFacts.h"

namespace zor::work {

std::string NodeText(uint8_t address, int32_t serial)
{
    return "#" + std::to_string(address) + " : " + journal::SerialText(serial);
}

DeviceSearch::DeviceSearch(EventLoop& loop, bus::BusMaster& line, SearchWindow& window, bus::Answerer& answers,
    Models models, const TWriteOp& op)
    : loop_(loop)
    , line_(line)
    , link_(line.Link())
    , window_(window)
    , answers_(answers)
    , m_(models)
    , WriteOp_(op)
    , TimerFind_(loop.createTimer())
{
    TimerFind_->setHandler([this] { TimerFindTimer(); });
}

void DeviceSearch::ActFindExecute()
{
    if (window_.ReadBusy() || WriteOp_ != woNone)
        return;
    // A port that cannot be opened is explained, and no search runs without
    // answers.
    if (!window_.LinkReady())
        return;
    // An overview answer still to come is let through before the search's
    // timer runs: no step is taken while it is waited for.
    line_.GiveWayToOverview();
    window_.SearchStarts();
    // The figures of each detector's link count from the search on.
    line_.Exchange().ClearFigures();
    Running_ = FindPlan_;
    SlowTold_ = false;
    Unsent_ = 0;
    if (Running_.lines.empty())
        Sweep_.reset();
    else
        Sweep_ = LineSweep {};
    Finding_ = true;
    // Before the first leg: one whose port does not open stops the search
    // at once, and the button is to say "Найти" then.
    BtFind.setAction(&ActStop);
    StartSearchLeg();
}

void DeviceSearch::FindOptionsClick(SearchOptionsDialog& dialog)
{
    if (Finding_)
        return;
    SearchPlan plan = FindPlan_;
    if (!dialog.edit(plan, link_.Line(), LatencyTimerMs(link_.PortName(), m_.sys)))
        return;
    FindPlan_ = Bounded(plan, link_.Line());
    m_.log.Add(PlanText(FindPlan_));
}

void DeviceSearch::StartSearchLeg()
{
    if (Sweep_) {
        const LineChoice& line = Running_.lines[Sweep_->at];
        link_.SetDataBits(TDataBits::db8BITS);
        window_.ReopenLink(line.baud, line.parity, line.stopBits);
        // The port went away or is taken between two settings: the search
        // cannot go on, and says why.
        if (!link_.Connected()) {
            m_.log.Add(window_.OpenFailureText());
            ActStopExecute();
            return;
        }
    }
    const SearchPlan leg = Bounded(Running_, link_.Line());
    Running_.first = leg.first;
    Running_.last = leg.last;
    FindAddr_ = static_cast<uint8_t>(leg.first - 1);
    if (leg.probeMs != 0) {
        if (!OwnPolling_)
            OwnPolling_ = link_.PollingDelay();
        link_.SetPollingDelay(FastPollingMs(link_.Line()));
    }
    static_assert(kStandardStepMs == kProbeTimeoutMs + 100);
    TimerFind_->setInterval(leg.probeMs != 0 ? leg.probeMs : kStandardStepMs);
    TimerFind_->setEnabled(true);
}

void DeviceSearch::TimerFindTimer()
{
    // This step is the last probe's time-out: an answer a late event loop
    // has left unread is judged first, never thrown away by the next probe.
    line_.TakeInput();
    ++FindAddr_;
    if (FindAddr_ > Running_.last) {
        // The step after the last address moves a search across line
        // settings on to the next settings.
        if (Sweep_ && Sweep_->at + 1 < Running_.lines.size()) {
            ++Sweep_->at;
            StartSearchLeg();
            return;
        }
        ActStopExecute();
        return;
    }
    SearchStatus();
    ProbeAt_ = loop_.tickCount();
    line_.ReadBlock(FindAddr_, ProbeBlock, bus::Asker::Probe, *this);
    const bus::BusRequest* probe = line_.Exchange().OutstandingOf(bus::Asker::Probe);
    if ((!probe || probe->address != FindAddr_) && link_.Connected()) {
        // The probe did not leave: the address is asked again at the next
        // step rather than passed over.
        TellSlow("запрос не ушёл в порт");
        if (++Unsent_ >= kUnsentLimit) {
            m_.log.Add("Поиск остановлен: запрос к адресу " + std::to_string(FindAddr_) + " не уходит в порт.");
            ActStopExecute();
            return;
        }
        --FindAddr_;
    } else {
        Unsent_ = 0;
    }
    // The next step is timed from this probe: a step that came late moves
    // the rest on, and none follows its probe closer than a step.
    TimerFind_->setEnabled(false);
    TimerFind_->setEnabled(true);
}

void DeviceSearch::TellSlow(const std::string& why)
{
    if (Running_.probeMs == 0 || SlowTold_)
        return;
    SlowTold_ = true;
    const uint32_t step = TimerFind_->interval();
    m_.log.Add("Поиск не успевает за шагом " + std::to_string(step) + " мс: " + why
        + ". Адреса опрашиваются все, но с опозданием; задайте шаг длиннее, например " + std::to_string(2 * step)
        + " мс («Параметры поиска...»).");
    SearchStatus();
}

void DeviceSearch::SearchStatus()
{
    // A search that cannot keep its step says so for as long as it runs.
    const std::string slow = SlowTold_
        ? " — шаг " + std::to_string(TimerFind_->interval()) + " мс не выдерживается, задайте длиннее"
        : std::string();
    if (!Sweep_) {
        window_.SetStatus("Поиск: " + std::to_string(FindAddr_) + slow);
        return;
    }
    window_.SetStatus("Поиск: " + LineCaption(Running_.lines[Sweep_->at]) + ", адрес " + std::to_string(FindAddr_)
        + ", найдено " + std::to_string(Sweep_->found.size()) + slow);
}

void DeviceSearch::Found(uint8_t address, int32_t serial)
{
    // An answer taken in a step or more after its probe (by the step itself,
    // or after the next probe went out) came too late for the step.
    if (Finding_ && (address != FindAddr_ || loop_.tickCount() - ProbeAt_ >= TimerFind_->interval()))
        TellSlow("ответ принят позже начала следующего шага");
    if (!ClassifyModel(serial))
        return;
    if (Sweep_ && !KeepSweepAnswer(address, serial))
        return;
    window_.AddDevice(address, serial);
}

void DeviceSearch::Answer(const bus::BusRequest& request, const uint16_t* values, int count)
{
    if (!Finding_) {
        answers_.Answer(request, values, count);
        return;
    }
    if (count == ProbeBlock.count && request.function == FnReadHolding)
        Found(request.address, SerialNumber(values[0], values[1]));
}

void DeviceSearch::Late(const bus::BusRequest& request, const uint16_t* values, int)
{
    Found(request.address, SerialNumber(values[0], values[1]));
}

void DeviceSearch::Close()
{
    Sweep_.reset();
    if (Finding_)
        ActStopExecute();
}

bool DeviceSearch::KeepSweepAnswer(uint8_t address, int32_t serial)
{
    // An answer from address 0 or above 247 cannot be a detector's.
    if (address < 1 || address > 247)
        return false;
    const LineChoice& line = Running_.lines[Sweep_->at];
    const TDevice* known = m_.devices.at(address);
    if (known && known->Serial != serial) {
        // Two detectors at one address, each at its own line settings: the
        // first found keeps the address, the other is only told of.
        m_.log.Add("Адрес " + std::to_string(address) + ": при настройках линии " + LineCaption(line)
            + " отвечает другой прибор (" + NodeText(address, serial) + "), он не добавлен.");
        return false;
    }
    Sweep_->found.push_back({ address, serial, line });
    m_.log.Add("Прибор " + NodeText(address, serial) + " отвечает при настройках линии " + LineCaption(line));
    SearchStatus();
    // Answering at more settings than one, it is still one detector.
    return !known;
}

void DeviceSearch::ActStopExecute()
{
    // Past the last address at the last settings: the search ran through.
    const bool whole = Sweep_ && Sweep_->at + 1 >= Running_.lines.size() && FindAddr_ > Running_.last;
    TimerFind_->setEnabled(false);
    Finding_ = false;
    if (OwnPolling_) {
        link_.SetPollingDelay(*OwnPolling_);
        OwnPolling_.reset();
    }
    BtFind.setAction(&ActFind);
    window_.SearchEnded();
    FindAddr_ = 0;
    const std::string ended = "Поиск окончен";
    window_.SetStatus(ended);
    m_.log.Add(ended);
    // The line is free of the search.
    line_.Freed();
    if (Sweep_) {
        const std::vector<FoundAt> found = std::move(Sweep_->found);
        Sweep_.reset();
        window_.EndSweep(found, whole);
    }
}

} // namespace zor::work
