// Where the tool keeps its user's files on Windows, against the folders
// the system's environment names (APPDATA, LOCALAPPDATA).

#include "runtime/UserFiles.h"
#include "runtime/Win32Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zor {
namespace {

std::string Environment(const wchar_t* name)
{
    const wchar_t* value = _wgetenv(name);
    return value ? win32::Narrow(value) : std::string();
}

TEST(UserFiles, SettingsRoamAndTheJournalStaysOnTheComputer)
{
    const std::string roaming = Environment(L"APPDATA");
    const std::string local = Environment(L"LOCALAPPDATA");
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(SettingsFilePath(), roaming + "\\zor-tool\\zor-tool.conf");
    EXPECT_EQ(JournalFilePath(), local + "\\zor-tool\\journal.sqlite");
    EXPECT_EQ(PasswordFileShown(), "%APPDATA%\\postgresql\\pgpass.conf");
}

} // namespace
} // namespace zor
