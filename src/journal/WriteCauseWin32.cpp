/*
 * The Windows counterpart: it sorts a GetLastError code into no space, no write right or other.
 * Its probe creates a hidden file that is deleted when its handle closes, and it falls back on the
 * folder's free space when the probe names no cause.
 */
#include "journal/WriteCause.h"

#include <windows.h>

#include <system_error>

namespace zor::journal {

WriteCause CauseOfSystemError(int code)
{
    // The code arrives as int but is compared as the DWORD that GetLastError returns.
    switch (static_cast<DWORD>(code)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return WriteCause::NoSpace;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_READ_ONLY:
        return WriteCause::NoWrite;
    default:
        return WriteCause::Other;
    }
}

WriteCause AskFolder(const std::filesystem::path& folder)
{
    // CREATE_NEW never opens what is there; the file goes with its handle.
    const std::wstring probe = (folder / L".zor-journal-probe").wstring();
    // Share mode 0 keeps the probe unshared, and closing the handle removes it, so no delete call
    // follows.
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    } else if (const WriteCause c = CauseOfSystemError(static_cast<int>(GetLastError())); c != WriteCause::Other) {
        return c;
    }
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    // As on POSIX: only a successful query showing zero bytes available gives NoSpace.
    return !ec && space.available == 0 ? WriteCause::NoSpace : WriteCause::Other;
}

} // namespace zor::journal
