#pragma once
// The window that edits the plan of the next searches: the address range,
// a fast search with its time per address, and the line settings to try in
// turn. It edits the plan only when the technician confirms.

#include "work/SearchPlan.h"

#include <optional>

namespace zor::work {

class SearchOptionsDialog {
public:
    virtual ~SearchOptionsDialog() = default;
    // bus: the line settings of the bus, which bound the time per address;
    // latencyMs: the adapter's latency timer, which the default step
    // follows, where it has one.
    virtual bool edit(SearchPlan& plan, const LineSettings& bus, std::optional<int> latencyMs) = 0;
};

} // namespace zor::work
