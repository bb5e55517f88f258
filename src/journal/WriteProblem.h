#pragma once
// Why the journal cannot record: no space on the disk, no right to write the
// file or its folder, or another failure SQLite names; in a few words for a
// question and in full, with what to do, for the log and the status bar.

#include <string>

namespace zor::journal {

struct WriteProblem {
    std::string brief; // "нет места на диске"
    std::string text; // "Нет места на диске для журнала …. Освободите место …"
    bool empty() const { return text.empty(); }
};

// The problem behind an SQLite result code and the system's error number of
// a failed open (opening) or write of the journal at path; the journal's
// folder is asked where SQLite does not name the cause.
WriteProblem ProblemOf(
    int sqliteCode, int systemErrno, const std::string& path, const std::string& sqliteMessage, bool opening);

} // namespace zor::journal
