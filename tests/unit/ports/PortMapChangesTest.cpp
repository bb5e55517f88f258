// The ports that came and went between two readings of the port map: what
// the Windows watch tells the window where no device notification comes.

#include "ports/PortMapChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zor::ports;

namespace {

PortMap map(std::vector<std::string> names)
{
    PortMap out;
    for (const std::string& n : names)
        out.push_back({ std::stoi(n.substr(3)), n, "\\Device\\" + n });
    return out;
}

std::vector<std::string> told(const std::vector<PortEvent>& events)
{
    std::vector<std::string> out;
    for (const PortEvent& e : events) {
        EXPECT_EQ(e.change.type, TDeviceType::Port);
        const bool came = e.change.event == TDeviceEvent::DeviceArrival;
        EXPECT_TRUE(came || e.change.event == TDeviceEvent::DeviceRemoveComplete);
        out.push_back((came ? "+" : "-") + e.node);
    }
    return out;
}

TEST(PortMapChanges, TellsWhatCameAndWentGoneFirst)
{
    const struct {
        const char* what;
        PortMap before, after;
        std::vector<std::string> expected;
    } cases[] = {
        { "nothing changed", map({ "COM1", "COM3" }), map({ "COM1", "COM3" }), {} },
        { "an adapter plugged in", map({ "COM1" }), map({ "COM1", "COM7" }), { "+COM7" } },
        { "an adapter pulled out", map({ "COM1", "COM7" }), map({ "COM1" }), { "-COM7" } },
        // Pulled out and another plugged in between two readings: the window
        // must hear of the loss before the new port.
        { "one out, another in", map({ "COM4" }), map({ "COM5" }), { "-COM4", "+COM5" } },
        { "first reading of an empty map", {}, map({ "COM2", "COM9" }), { "+COM2", "+COM9" } },
        { "every port gone", map({ "COM2", "COM9" }), {}, { "-COM2", "-COM9" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(told(PortMapChanges(c.before, c.after)), c.expected) << c.what;
}

TEST(PortMapChanges, APortKeptUnderAnotherKernelNameIsNoEvent)
{
    PortMap after = map({ "COM3" });
    after[0].kernelName = "\\Device\\VCP0";
    EXPECT_TRUE(PortMapChanges(map({ "COM3" }), after).empty());
}

} // namespace
