/*
 * Drives timers and watched descriptors on one thread. processEvents takes its wait from the
 * earliest due call, capped at kMaxWaitMs, runs the handler of each descriptor that turned
 * readable, then runs every call that has come due. run repeats this until quit clears the loop.
 */
#include "sim/PollLoop.h"

#include <algorithm>

namespace zor {

PollLoop::PollLoop()
    : start_(std::chrono::steady_clock::now())
{
}

PollLoop::~PollLoop() = default;

uint64_t PollLoop::nowMs() const
{
    // Milliseconds since the loop was made, on the steady clock.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void PollLoop::watch(int fd, std::function<void()> onReadable)
{
    watches_[fd] = std::move(onReadable);
}

void PollLoop::unwatch(int fd)
{
    watches_.erase(fd);
}

void PollLoop::runDue()
{
    // One at a time: a call may schedule or cancel others.
    for (auto due = firstDue(); due && *due <= nowMs(); due = firstDue())
        runFirst();
}

void PollLoop::processEvents()
{
    int waitMs = kMaxWaitMs;
    if (const auto due = firstDue()) {
        const uint64_t now = nowMs();
        // For example, a call due at 1030 with now at 1000 waits 30 ms, an overdue call waits 0,
        // and a call 900 ms away waits 50.
        waitMs = *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, kMaxWaitMs));
    }
    // A snapshot, so handlers may watch or unwatch while the wait's results are handled.
    std::vector<int> fds;
    for (const auto& [fd, handler] : watches_)
        fds.push_back(fd);
    for (const int fd : WaitReadable(fds, waitMs)) {
        // Looked up again: an earlier handler may have dropped it.
        if (auto it = watches_.find(fd); it != watches_.end()) {
            // A copy, so a handler that unwatches its own descriptor does not destroy itself while
            // it runs.
            auto handler = it->second;
            handler();
        }
    }
    runDue();
}

void PollLoop::run()
{
    quit_ = false;
    while (!quit_)
        processEvents();
}

} // namespace zor
