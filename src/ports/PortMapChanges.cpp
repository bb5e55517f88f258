/*
 * Compares two port maps by port name only. Removals come first, then arrivals, each as a Port
 * event whose node is just the name.
 */
#include "ports/PortMapChanges.h"

#include <algorithm>

namespace zor::ports {

namespace {

bool HasPort(const PortMap& map, const std::string& name)
{
    return std::any_of(map.begin(), map.end(), [&](const PortMapEntry& e) { return e.portName == name; });
}

// Adds one event per entry of from whose name is absent from missingIn: before {A, B} and after
// {B, C} give A removed, then C arrived.
void AddChanges(std::vector<PortEvent>& events, const PortMap& from, const PortMap& missingIn, TDeviceEvent what)
{
    for (const PortMapEntry& entry : from) {
        if (HasPort(missingIn, entry.portName))
            continue;
        PortEvent event;
        event.change = { what, TDeviceType::Port };
        event.node = entry.portName;
        events.push_back(std::move(event));
    }
}

} // namespace

std::vector<PortEvent> PortMapChanges(const PortMap& before, const PortMap& after)
{
    std::vector<PortEvent> events;
    AddChanges(events, before, after, TDeviceEvent::DeviceRemoveComplete);
    AddChanges(events, after, before, TDeviceEvent::DeviceArrival);
    return events;
}

} // namespace zor::ports
