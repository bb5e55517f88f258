/*
 * POSIX side of zor-sim's host layer. Each event source becomes a file descriptor the PollLoop
 * watches, so signals, standard input and the pseudo-terminal are all handled on the loop's one
 * thread. ServeOnPty opens the pseudo-terminal, optionally links a path to its slave side and
 * registers its descriptor. The owner it returns keeps the pseudo-terminal alive, and dropping
 * that owner unlinks the path.
 */
#include "Host.h"

#include "sim/PtyTransport.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::simhost {

namespace {

// Replaces a stale symbolic link, never anything else.
bool MakeLink(const std::string& target, const std::string& path, std::string& error)
{
    // lstat rather than stat, so the link itself is examined even when its target no longer
    // exists.
    struct stat st { };
    if (::lstat(path.c_str(), &st) == 0) {
        // A regular file, directory or anything else that is not a link is refused, never removed.
        if (!S_ISLNK(st.st_mode)) {
            error = path + ": exists and is not a symbolic link";
            return false;
        }
        ::unlink(path.c_str());
    }
    // Reached either when nothing was at path or after the old link was unlinked. If the unlink
    // failed, symlink fails here and its errno is reported.
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The pseudo-terminal and the link to it, removed with it.
struct ServedPty {
    explicit ServedPty(SimBus& bus)
        : pty(bus)
    {
    }
    ~ServedPty()
    {
        if (!link.empty())
            ::unlink(link.c_str());
    }
    PtyTransport pty;
    std::string link;
};

} // namespace

bool QuitOnSignal(PollLoop& loop, std::string& error)
{
    // Signals arrive as readable data, handled by the loop like the port.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals must be blocked before signalfd. Otherwise they keep their default action and
    // end the process instead of becoming readable.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0) {
        error = std::string("signalfd: ") + std::strerror(errno);
        return false;
    }
    // A pending SIGINT or SIGTERM quits the loop, and main then returns 0. The loop is captured by
    // reference, so it must outlive the watch.
    loop.watch(signalFd, [&loop] { loop.quit(); });
    return true;
}

void WatchInput(PollLoop& loop, std::function<void(std::string_view)> take)
{
    loop.watch(STDIN_FILENO, [&loop, take = std::move(take)] {
        char chunk[256];
        // read gives 0 at the end of input and -1 on error. Both stop the watch, so a closed
        // standard input is not reported again.
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            loop.unwatch(STDIN_FILENO);
            return;
        }
        // The view is valid only during the call, so take must copy what it keeps.
        take(std::string_view(chunk, static_cast<size_t>(n)));
    });
}

std::shared_ptr<void> ServeOnPty(
    SimBus& bus, PollLoop& loop, const std::string& link, std::string& path, std::string& error)
{
    // The ServedPty is held through shared_ptr<void>, which keeps the right deleter, so ~ServedPty
    // runs when the last owner goes.
    auto served = std::make_shared<ServedPty>(bus);
    if (!served->pty.open(error))
        return nullptr;
    if (!link.empty()) {
        if (!MakeLink(served->pty.slavePath(), link, error))
            return nullptr;
        // Recorded only after MakeLink succeeded, so the destructor removes only a link made here.
        served->link = link;
    }
    path = served->pty.slavePath();
    // The raw pointer stays valid only while the returned owner lives. zor-sim's main keeps it
    // until after loop.run returns.
    PtyTransport* pty = &served->pty;
    loop.watch(pty->fd(), [pty] { pty->onReadable(); });
    return served;
}

} // namespace zor::simhost
