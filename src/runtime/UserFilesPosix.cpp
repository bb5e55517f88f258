#include "runtime/UserFiles.h"

#include <cstdlib>

namespace zor {

namespace {

// The XDG folder named by variable, else fallback below the home folder.
std::string UserFolder(const char* variable, const char* fallback)
{
    if (const char* v = std::getenv(variable); v && *v)
        return v;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + fallback;
}

} // namespace

std::string SettingsFilePath()
{
    return UserFolder("XDG_CONFIG_HOME", "/.config") + "/zor-tool/zor-tool.conf";
}

std::string JournalFilePath()
{
    return UserFolder("XDG_DATA_HOME", "/.local/share") + "/zor-tool/journal.sqlite";
}

std::string PasswordFileShown()
{
    return "~/.pgpass";
}

} // namespace zor
