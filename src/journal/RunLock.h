#pragma once
// A run of a program that writes the journal, known by a name to every
// program on the same file for as long as it runs: a lock file of its own
// in a folder beside the journal (journal.sqlite-runs), held locked from
// its making to the run's end. The system lets go of a lock when its
// process ends, however it ends, so a run whose lock can be taken is over:
// a record it left unfinished was interrupted. SQLite's own locks say
// nothing of the kind (they are held only while a statement runs).

#include <cstdint>
#include <string>

namespace zor::journal {

class RunLock {
public:
    // Makes and holds the lock of a new run beside the journal at path;
    // Name() is empty when it could not (a folder that cannot be written).
    explicit RunLock(const std::string& journalPath);
    // Lets go of the lock and removes its file.
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    const std::string& Name() const { return name_; }

    // Whether the run of that name on the journal at path still runs (this
    // one included); the file of a run found over is removed.
    static bool Running(const std::string& journalPath, const std::string& name);

private:
    std::string name_;
    std::string file_;
    // The open lock file: a descriptor, or a Windows handle; -1: none.
    intptr_t held_ = -1;
};

// The folder of the runs' locks of the journal at path, and whether a name
// is one a run is given (so that a name read from the file is never a path).
std::string RunFolder(const std::string& journalPath);
bool IsRunName(const std::string& name);
// A new run's name: 32 random hex digits.
std::string NewRunName();

} // namespace zor::journal
