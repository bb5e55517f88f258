#pragma once
// The cause behind a failed open or write of the journal, as the system
// tells it, one file per platform (WriteCausePosix.cpp, WriteCauseWin32.cpp):
// SQLite's system error is an errno value on POSIX systems and a
// GetLastError code on Windows.

#include <filesystem>

namespace zor::journal {

enum class WriteCause { NoSpace, NoWrite, Other };

WriteCause CauseOfSystemError(int code);

// A file SQLite could not create (its write-ahead log beside the journal)
// comes back as "unable to open" with the cause lost: a file made and taken
// away again in the folder tells it. Made new or not at all: never a file
// or link that is already there (another user's, in a shared folder).
WriteCause AskFolder(const std::filesystem::path& folder);

} // namespace zor::journal
