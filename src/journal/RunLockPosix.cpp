// The run's lock on POSIX: flock(2) on a file made under a name of its own
// and renamed once locked, so that no other program finds it unlocked while
// its run is starting. flock locks belong to the open file, not to the
// process: two stores of one process are two runs, as two programs are.

#include "journal/RunLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace zor::journal {

RunLock::RunLock(const std::string& journalPath)
{
    const std::string folder = RunFolder(journalPath);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string name = NewRunName();
    const std::string making = folder + "/" + name + ".new";
    const int fd = ::open(making.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string file = folder + "/" + name;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(making.c_str(), file.c_str()) != 0) {
        ::unlink(making.c_str());
        ::close(fd);
        return;
    }
    held_ = fd;
    name_ = name;
    file_ = file;
}

RunLock::~RunLock()
{
    if (held_ < 0)
        return;
    ::unlink(file_.c_str());
    ::close(static_cast<int>(held_));
}

bool RunLock::Running(const std::string& journalPath, const std::string& name)
{
    if (!IsRunName(name))
        return false;
    const std::string file = RunFolder(journalPath) + "/" + name;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool running = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Over: its file goes (still locked here, so no run of that name is
    // starting).
    if (!running)
        ::unlink(file.c_str());
    ::close(fd);
    return running;
}

} // namespace zor::journal
