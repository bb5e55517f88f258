#include "runtime/UserFiles.h"

#include "runtime/Win32Text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace zor {

namespace {

// The known folder, made if it is not there yet; empty when the system has
// none (a service account without a profile).
std::string KnownFolder(const KNOWNFOLDERID& id)
{
    wchar_t* path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK)
        folder = win32::Narrow(path);
    CoTaskMemFree(path);
    return folder;
}

} // namespace

std::string SettingsFilePath()
{
    return KnownFolder(FOLDERID_RoamingAppData) + "\\zor-tool\\zor-tool.conf";
}

std::string JournalFilePath()
{
    return KnownFolder(FOLDERID_LocalAppData) + "\\zor-tool\\journal.sqlite";
}

std::string PasswordFileShown()
{
    return "%APPDATA%\\postgresql\\pgpass.conf";
}

} // namespace zor
