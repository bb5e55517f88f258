// ReplaceFile on Windows: the temporary file beside the chosen one is
// flushed to the disk and then moved over it, the move itself written
// through before it returns. Paths are UTF-8, as everywhere in the tool.

#include "logs/FileReplace.h"

#include "runtime/Win32Text.h"

#include <windows.h>
// windows.h names the system's own ReplaceFileW so.
#undef ReplaceFile

#include <atomic>

namespace zor::logs {

namespace {

std::string LastErrorText()
{
    return win32::SystemErrorText(GetLastError());
}

// A name beside path no other save of this or another program takes.
std::wstring TemporaryBeside(const std::wstring& path)
{
    static std::atomic<unsigned> count { 0 };
    return path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(count++);
}

} // namespace

std::string ReplaceFile(const std::string& path, const std::function<void(const ByteSink&)>& produce)
{
    const std::wstring wide = win32::Widen(path);
    const std::wstring name = TemporaryBeside(wide);
    const HANDLE file
        = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastErrorText();
    std::string err;
    produce([&](std::string_view bytes) {
        while (err.empty() && !bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
            DWORD done = 0;
            if (!WriteFile(file, bytes.data(), chunk, &done, nullptr))
                err = LastErrorText();
            bytes.remove_prefix(done);
        }
    });
    if (err.empty() && !FlushFileBuffers(file))
        err = LastErrorText();
    if (!CloseHandle(file) && err.empty())
        err = LastErrorText();
    if (err.empty() && !MoveFileExW(name.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = LastErrorText();
    if (!err.empty())
        DeleteFileW(name.c_str());
    return err;
}

} // namespace zor::logs
