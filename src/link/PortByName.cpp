/*
 * Routes each port operation to one of up to three backends, chosen anew at each open and at each
 * attach. The backend left behind is closed when another takes over.
 */
#include "link/PortByName.h"

#include "link/NetworkName.h"

namespace zor {

PortByName::PortByName(std::unique_ptr<SerialPort> serial, std::unique_ptr<SerialPort> network,
    std::unique_ptr<SerialPort> simulated, std::string simulatedName)
    : serial_(std::move(serial))
    , network_(std::move(network))
    , simulated_(std::move(simulated))
    , simulatedName_(std::move(simulatedName))
    , active_(serial_.get())
{
}

void PortByName::use(SerialPort& next)
{
    // Reopening on the same backend leaves the close to that backend's own open.
    if (active_ != &next)
        active_->close();
    active_ = &next;
}

bool PortByName::open(const std::string& name)
{
    // The simulated name is tested first, so it wins even over a network name.
    if (simulated_ && name == simulatedName_)
        use(*simulated_);
    else
        use(IsNetworkName(name) ? *network_ : *serial_);
    return active_->open(name);
}

bool PortByName::attach(intptr_t handle)
{
    use(*serial_);
    return active_->attach(handle);
}

} // namespace zor
