/*
 * Sorts a POSIX errno into no space, no write right or other. AskFolder is used when the code
 * names no cause: it tries to create and remove a probe file in the folder, and falls back on the
 * folder's free space.
 */
#include "journal/WriteCause.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zor::journal {

WriteCause CauseOfSystemError(int code)
{
    if (code == ENOSPC)
        return WriteCause::NoSpace;
    if (code == EACCES || code == EPERM || code == EROFS)
        return WriteCause::NoWrite;
    return WriteCause::Other;
}

WriteCause AskFolder(const std::filesystem::path& folder)
{
    const std::string probe = (folder / ".zor-journal-probe").string();
    // O_EXCL with O_NOFOLLOW makes an existing file or link fail the open instead of being opened;
    // that errno maps to Other.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    } else if (const WriteCause c = CauseOfSystemError(errno); c != WriteCause::Other) {
        return c;
    }
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    // A failed space query, or any free byte left, gives Other.
    return !ec && space.available == 0 ? WriteCause::NoSpace : WriteCause::Other;
}

} // namespace zor::journal
