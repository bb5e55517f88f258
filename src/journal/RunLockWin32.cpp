// The run's lock on Windows: the file made and opened in one call with no
// sharing at all, so no other program opens it while the run holds it, and
// removed by the system when its handle closes, however the process ends.

#include "journal/RunLock.h"

#include <filesystem>
#include <system_error>

#include <windows.h>

namespace zor::journal {

namespace {

// The journal's paths are UTF-8.
std::filesystem::path WidePath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

RunLock::RunLock(const std::string& journalPath)
{
    const std::string folder = RunFolder(journalPath);
    std::error_code ec;
    std::filesystem::create_directories(WidePath(folder), ec);
    const std::string name = NewRunName();
    const std::string file = folder + "/" + name;
    const HANDLE h = ::CreateFileW(WidePath(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    held_ = reinterpret_cast<intptr_t>(h);
    name_ = name;
    file_ = file;
}

RunLock::~RunLock()
{
    if (held_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(held_));
}

bool RunLock::Running(const std::string& journalPath, const std::string& name)
{
    if (!IsRunName(name))
        return false;
    const std::filesystem::path file = WidePath(RunFolder(journalPath) + "/" + name);
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        // Left by a run whose handle did not take its file along: over.
        ::CloseHandle(h);
        ::DeleteFileW(file.c_str());
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace zor::journal
