/*
 * Writes a file by way of a temporary one beside it, which is synced, closed and then renamed over
 * the target; if any step fails, the temporary file is removed and the error's text is returned.
 */
#include "logs/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::logs {

namespace {

// Writes all of bytes to fd; the error's text, empty on success.
std::string WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A write interrupted by a signal is retried, and a partial write carries on from
            // where it stopped.
            if (errno == EINTR)
                continue;
            return std::strerror(errno);
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

} // namespace

std::string ReplaceFile(const std::string& path, const std::function<void(const ByteSink&)>& produce)
{
    std::string name = path + ".tmp-XXXXXX";
    // mkstemp fills in the six X characters in place and creates the file under that unique name.
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return std::strerror(errno);
    std::string err;
    produce([&](std::string_view bytes) {
        // After the first error, later pieces are skipped, though produce still runs to its end.
        if (err.empty())
            err = WriteAll(fd, bytes);
    });
    if (!err.empty()) {
        close(fd);
        unlink(name.c_str());
        return err;
    }
    // mkstemp makes the file private; a saved file is an ordinary document.
    fchmod(fd, 0644);
    // The data is synced before the rename, so that once renamed the name refers to contents
    // already on the disk.
    if (fsync(fd) != 0 || close(fd) != 0) {
        err = std::strerror(errno);
        unlink(name.c_str());
        return err;
    }
    if (std::rename(name.c_str(), path.c_str()) != 0) {
        err = std::strerror(errno);
        unlink(name.c_str());
        return err;
    }
    return {};
}

} // namespace zor::logs
