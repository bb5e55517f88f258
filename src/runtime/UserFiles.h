#pragma once
// Where the tool keeps its user's files, for the window and zor-cli alike.
// On Linux: the settings in $XDG_CONFIG_HOME (else ~/.config)
// /zor-tool/zor-tool.conf and the journal in $XDG_DATA_HOME (else
// ~/.local/share)/zor-tool/journal.sqlite. On Windows: the settings in the
// roaming %APPDATA%\zor-tool\zor-tool.conf, which follows the user to
// another computer of the company's domain, and the journal in
// %LOCALAPPDATA%\zor-tool\journal.sqlite, which stays on the laptop (a
// database on a roaming profile would be copied whole at every logon).
// UTF-8 paths (runtime/Utf8Path.h); one file per platform.

#include <string>

namespace zor {

std::string SettingsFilePath();
std::string JournalFilePath();

// libpq's password file for the company's server, as the technician is told
// of it: ~/.pgpass; on Windows %APPDATA%\postgresql\pgpass.conf.
std::string PasswordFileShown();

} // namespace zor
