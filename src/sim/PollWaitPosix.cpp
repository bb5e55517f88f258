/*
 * Asks poll() for POLLIN on each descriptor and returns every descriptor with any revents, which
 * includes hang-up and error; a timeout or failure gives none.
 */
#include "sim/PollLoop.h"

#include <poll.h>

namespace zor {

std::vector<int> PollLoop::WaitReadable(const std::vector<int>& fds, int waitMs)
{
    std::vector<pollfd> polled;
    for (const int fd : fds)
        polled.push_back({ fd, POLLIN, 0 });
    std::vector<int> ready;
    if (::poll(polled.data(), polled.size(), waitMs) > 0) {
        for (const pollfd& p : polled)
            if (p.revents != 0)
                ready.push_back(p.fd);
    }
    return ready;
}

} // namespace zor
