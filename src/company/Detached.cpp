#include "company/Detached.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zor::company {

namespace {

std::atomic<int> running { 0 };

} // namespace

void RunDetached(std::function<void()> work)
{
    ++running;
    std::thread([work = std::move(work)]() mutable {
        work();
        // What the work holds (its captures) goes before it counts as done.
        work = nullptr;
        --running;
    }).detach();
}

bool DetachedRunning()
{
    return running.load() > 0;
}

int EndProgram(int status)
{
    if (!DetachedRunning())
        return status;
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace zor::company
