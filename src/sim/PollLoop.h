#pragma once
// A real-time event loop without Qt, for zor-sim and zor-cli: the steady
// clock, timers, deferred calls and descriptors watched with poll() (on
// Windows, sockets only, with WSAPoll). One thread.

#include "runtime/ScheduledLoop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zor {

class PollLoop final : public ScheduledLoop {
public:
    PollLoop();
    ~PollLoop() override;

    // Sleeps until the next due call or a watched descriptor turns readable
    // (at most kMaxWaitMs), then runs what is due.
    void processEvents() override;

    // onReadable runs whenever fd has data, or has hung up or failed (the
    // handler tells which by reading).
    void watch(int fd, std::function<void()> onReadable);
    void unwatch(int fd);

    // Runs until quit().
    void run();
    void quit() { quit_ = true; }

    static constexpr int kMaxWaitMs = 50;

    // The descriptors of fds that turned readable, hung up or failed within
    // waitMs (sim/PollWaitPosix.cpp, sim/PollWaitWin32.cpp).
    static std::vector<int> WaitReadable(const std::vector<int>& fds, int waitMs);

protected:
    uint64_t nowMs() const override;

private:
    void runDue();

    std::chrono::steady_clock::time_point start_;
    std::map<int, std::function<void()>> watches_;
    bool quit_ = false;
};

// A socket handle (link/TcpSocket.h) as the loop watches it: a descriptor
// on POSIX systems; a Winsock SOCKET on Windows, whose handle values are
// 32-bit significant.
inline int Watched(intptr_t socket)
{
    return static_cast<int>(socket);
}

} // namespace zor
