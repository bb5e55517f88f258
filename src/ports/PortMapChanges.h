#pragma once
// The ports that came and went between two readings of the platform's port
// map, as the events a device notification would have told: where the
// system tells nothing (or not every time), the map read again now and
// then says it all the same.

#include "ports/PortEvent.h"
#include "ports/TPortEntry.h"

#include <vector>

namespace zor::ports {

// The ports gone from before, then the ports new in after, each in the
// map's order; a port whose name stayed is no event, whatever its kernel
// name.
std::vector<PortEvent> PortMapChanges(const PortMap& before, const PortMap& after);

} // namespace zor::ports
