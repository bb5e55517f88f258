// zor-cli ports: the serial ports as the window's list has them.

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "ports/TPortHolder.h"

namespace zor::cli {

int RunPorts(Platform& platform, Output& out)
{
    ports::TPortHolder holder(platform.ports());
    for (const ports::TPortEntry& entry : holder.GetDeviceList())
        out.Add({ { "port", entry.PortName }, { "stable_name", entry.StableName },
            { "description", entry.NameFriendly.empty() ? entry.Description : entry.NameFriendly },
            { "manufacturer", entry.Manufacturer } });
    return kDone;
}

} // namespace zor::cli
