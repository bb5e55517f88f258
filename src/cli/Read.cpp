// zor-cli read: the detector at an address found as a search of that one
// address finds it, read once as a double click reads it, or every cycle
// of the window's automatic reading for --watch seconds.

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/Readings.h"
#include "journal/WallClock.h"

namespace zor::cli {

namespace {

Record Stamped(Record record, const journal::WallClock& clock)
{
    record.insert(record.begin(), { "time", journal::LocalText(clock.now()) });
    return record;
}

} // namespace

int ReadDetector(Session& session, uint8_t address, std::ostream& err)
{
    PlanFromOptions plan;
    plan.from = address;
    plan.to = address;
    if (session.Search(plan, {}).empty() || !session.ReadOnce(address))
        return Silence(session, address, err);
    return kDone;
}

int RunRead(Session& session, const Options& options, Platform& platform, Output& out, std::ostream& err)
{
    const uint8_t address = *options.address;
    if (const int status = ReadDetector(session, address, err); status != kDone)
        return status;
    if (!options.watchSeconds) {
        out.AddBlock(Stamped(PanelRecord(session.Form(), address), platform.clock));
        return kDone;
    }
    TFormMain& form = session.Form();
    session.onPanel = [&](uint8_t a) { out.AddBlock(Stamped(PanelRecord(form, a), platform.clock)); };
    out.AddBlock(Stamped(PanelRecord(form, address), platform.clock));
    form.ReadCycle().ActRenewExecute();
    const uint64_t endMs = static_cast<uint64_t>(*options.watchSeconds) * 1000;
    const uint32_t start = platform.loop.tickCount();
    session.Wait([&] { return platform.stopped() || session.PortDown() || platform.loop.tickCount() - start >= endMs; },
        static_cast<uint32_t>(endMs));
    form.ReadCycle().ActReadStopExecute();
    session.onPanel = {};
    if (session.PortDown() || form.Panel.NoAnswer.on())
        return Silence(session, address, err);
    return kDone;
}

} // namespace zor::cli
