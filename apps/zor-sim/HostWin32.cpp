/*
 * Windows side of zor-sim's host layer. Console control events and standard input become state
 * that is polled on the loop's thread. The console handler and a detached reader thread write that
 * state. A self-renewing timer made by Every reads it once every PollLoop::kMaxWaitMs. No
 * pseudo-terminal is offered, so ServeOnPty always fails with a message pointing to TCP.
 */
#include "Host.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace zor::simhost {

namespace {

// The loop can watch sockets only: what the console's handler and the
// reader of standard input hand over is taken from here by a call the loop
// makes every pass's length.
std::atomic<bool> quitAsked { false };
std::mutex inboxLock;
std::string inbox;
bool inputEnded = false;

BOOL WINAPI OnConsoleEvent(DWORD)
{
    // Runs on a thread the system creates, so the flag is atomic for the loop's timer to see.
    // Returning TRUE marks the event handled, so the default handler does not end the process and
    // the loop can finish normally.
    quitAsked = true;
    return TRUE;
}

void Every(PollLoop& loop, std::function<bool()> check)
{
    // Re-arms itself each time check returns true, and the first false ends the chain. check is
    // moved on into the next timer.
    loop.callLater(PollLoop::kMaxWaitMs, [&loop, check = std::move(check)]() mutable {
        if (check())
            Every(loop, std::move(check));
    });
}

} // namespace

bool QuitOnSignal(PollLoop& loop, std::string&)
{
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    Every(loop, [&loop] {
        if (quitAsked)
            loop.quit();
        // Once quit is asked, polling stops.
        return !quitAsked;
    });
    return true;
}

void WatchInput(PollLoop& loop, std::function<void(std::string_view)> take)
{
    std::thread([] {
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        char chunk[256];
        DWORD n = 0;
        // ReadFile returns false, or 0 bytes, at the end of a pipe or on error, and the loop ends
        // either way.
        while (in != nullptr && in != INVALID_HANDLE_VALUE && ReadFile(in, chunk, sizeof chunk, &n, nullptr) && n > 0) {
            const std::lock_guard<std::mutex> hold(inboxLock);
            inbox.append(chunk, n);
        }
        const std::lock_guard<std::mutex> hold(inboxLock);
        // Set under the lock, so the timer sees the last chunk no later than the end flag.
        inputEnded = true;
    }).detach();
    Every(loop, [take = std::move(take)] {
        std::string arrived;
        bool ended = false;
        {
            const std::lock_guard<std::mutex> hold(inboxLock);
            // swap takes all pending text and leaves the inbox empty. The lock is held only that
            // long, and take runs outside it.
            arrived.swap(inbox);
            ended = inputEnded;
        }
        if (!arrived.empty())
            take(arrived);
        // ended was read under the same lock as the swap, so text appended before the end has
        // already been delivered in this pass.
        return !ended;
    });
}

std::shared_ptr<void> ServeOnPty(SimBus&, PollLoop&, const std::string&, std::string&, std::string& error)
{
    error = "on Windows zor-sim serves over TCP only: give --tcp PORT or --modbus-tcp PORT";
    return nullptr;
}

} // namespace zor::simhost
