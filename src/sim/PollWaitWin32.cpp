#include "sim/PollLoop.h"

#include "link/Winsock.h"

#include <winsock2.h>

namespace zor {

std::vector<int> PollLoop::WaitReadable(const std::vector<int>& fds, int waitMs)
{
    std::vector<int> ready;
    // WSAPoll takes no empty set: with nothing watched the wait is a sleep.
    if (fds.empty()) {
        Sleep(static_cast<DWORD>(waitMs));
        return ready;
    }
    win32::StartWinsock();
    std::vector<WSAPOLLFD> polled;
    for (const int fd : fds)
        polled.push_back({ static_cast<SOCKET>(fd), POLLRDNORM, 0 });
    if (WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), waitMs) > 0) {
        for (const WSAPOLLFD& p : polled)
            if (p.revents != 0)
                ready.push_back(static_cast<int>(p.fd));
    }
    return ready;
}

} // namespace zor
