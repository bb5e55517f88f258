// zor-cli scan: the window's search, as "Параметры поиска..." would set it
// up, then one read of each detector found at the bus settings for its gas
// and unit. Progress goes to standard error.

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/Readings.h"
#include "runtime/NumberFormat.h"

namespace zor::cli {

int RunScan(Session& session, const Options& options, Output& out, std::ostream& err, bool tty)
{
    PlanFromOptions plan;
    plan.from = options.from;
    plan.to = options.to;
    plan.fast = options.fast;
    plan.fastMs = options.fastMs;
    plan.sweep = options.sweep;
    // On a terminal the progress line is rewritten in place.
    const char* end = tty ? "\r" : "\n";
    const uint32_t start = session.Loop().tickCount();
    const std::vector<FoundDetector> found = session.Search(plan, [&](uint8_t address, size_t count) {
        err << "поиск: адрес " << static_cast<int>(address) << ", найдено " << count << end << std::flush;
    });
    const uint32_t tookMs = session.Loop().tickCount() - start;
    const work::SearchPlan& ran = session.Form().Search().FindPlan();
    err << "поиск: адреса " << static_cast<int>(ran.first) << ".." << static_cast<int>(ran.last) << " за "
        << FormatFixed(tookMs / 1000.0, 7, 1, '.') << " с, найдено " << found.size() << '\n';
    if (found.empty())
        return Silence(session, std::nullopt, err);
    // Detectors sharing an address are not found; the others are listed,
    // and the status says the bus needs seeing to.
    const bool collided = !Collisions(session, err).empty();
    const bool sweep = !session.Form().Search().FindPlan().lines.empty();
    for (const FoundDetector& detector : found) {
        // Across line settings the detectors answer at settings the bus is
        // not at: they are listed as found.
        const bool read = !sweep && session.ReadOnce(detector.address);
        out.Add(FoundRecord(session.Form(), detector, read));
    }
    return session.PortDown() ? kPortError : collided ? kCollision : kDone;
}

} // namespace zor::cli
