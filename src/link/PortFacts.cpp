#include "link/PortFacts.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zor {

namespace fs = std::filesystem;

namespace {

// The first line of a small file, empty when it cannot be read.
std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool isPid(const std::string& name)
{
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// Runs a reentrant user or group lookup, growing its buffer while the entry
// does not fit (a group with many members). Null when there is no entry.
template <class Entry, class Lookup> const Entry* lookUp(Entry& entry, std::vector<char>& buf, Lookup lookup)
{
    constexpr size_t kLargest = 1 << 20;
    buf.resize(1024);
    Entry* found = nullptr;
    int err = 0;
    while ((err = lookup(&entry, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < kLargest)
        buf.resize(buf.size() * 2);
    return err == 0 ? found : nullptr;
}

// Calls fn with each process directory and its number until fn says done.
template <class Fn> void eachProcess(const std::string& proc, Fn fn)
{
    std::error_code ec;
    for (fs::directory_iterator it(proc, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (isPid(pid) && fn(it->path(), pid))
            return;
    }
}

// The number of a pseudo-terminal's port side (/dev/pts/N); -1 for any
// other node.
int PseudoTerminalNumber(const fs::path& node)
{
    const std::string n = node.filename().string();
    return node.parent_path().filename() == "pts" && isPid(n) ? std::stoi(n) : -1;
}

// The pseudo-terminal whose master side an open /dev/ptmx is, as the
// kernel states it in the descriptor's fdinfo; -1 when it does not.
int MasterIndex(const fs::path& fdinfo)
{
    std::ifstream in(fdinfo);
    constexpr std::string_view kKey = "tty-index:";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(kKey)) {
            const size_t at = line.find_first_not_of(" \t", kKey.size());
            const std::string n = at == std::string::npos ? std::string() : line.substr(at);
            return isPid(n) ? std::stoi(n) : -1;
        }
    return -1;
}

} // namespace

std::string DeviceNode(const std::string& name)
{
    std::error_code ec;
    const fs::path node = fs::canonical(name, ec);
    return ec ? name : node.string();
}

std::string NodeGroup(const std::string& name)
{
    struct stat st { };
    if (::stat(name.c_str(), &st) != 0)
        return {};
    // Joining a group that may not read and write the node would not help.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    group g {};
    std::vector<char> buf;
    const group* found = lookUp(g, buf, [&](group* entry, char* text, size_t size, group** result) {
        return getgrgid_r(st.st_gid, entry, text, size, result);
    });
    // usermod takes a group by its number as well as by its name.
    return found ? found->gr_name : std::to_string(st.st_gid);
}

std::string UserName()
{
    passwd p {};
    std::vector<char> buf;
    const passwd* found = lookUp(p, buf, [](passwd* entry, char* text, size_t size, passwd** result) {
        return getpwuid_r(geteuid(), entry, text, size, result);
    });
    return found ? found->pw_name : std::string();
}

std::string ProgramHolding(const std::string& name, const std::string& proc)
{
    const fs::path node = DeviceNode(name);
    const int pty = PseudoTerminalNumber(node);
    std::string holder, farEnd;
    eachProcess(proc, [&](const fs::path& dir, const std::string& pid) {
        bool holds = false, master = false;
        std::error_code ec;
        for (fs::directory_iterator fd(dir / "fd", ec), end; !ec && fd != end; fd.increment(ec)) {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(fd->path(), linkError);
            if (linkError)
                continue;
            holds = holds || target == node;
            master = master
                || (pty >= 0 && target.filename() == "ptmx"
                    && MasterIndex(dir / "fdinfo" / fd->path().filename()) == pty);
        }
        if (!holds)
            return false;
        // A simulator or bridge keeps the port side of its pseudo-terminal
        // open as well, to stay alive between masters: the program to name
        // is the one that took the port, not the one serving its far end.
        (master ? farEnd : holder) = firstLine(dir / "comm") + " (PID " + pid + ")";
        return !master;
    });
    return holder.empty() ? farEnd : holder;
}

std::optional<int> LatencyTimerMs(const std::string& name, const std::string& sys)
{
    const std::string node = fs::path(DeviceNode(name)).filename().string();
    if (node.empty())
        return std::nullopt;
    const std::string text = firstLine(fs::path(sys) / "bus/usb-serial/devices" / node / "latency_timer");
    if (!isPid(text) || text.size() > 4)
        return std::nullopt;
    return std::stoi(text);
}

bool ProgramRunning(const std::string& program, const std::string& proc)
{
    bool running = false;
    eachProcess(proc, [&](const fs::path& dir, const std::string&) {
        running = firstLine(dir / "comm") == program;
        return running;
    });
    return running;
}

} // namespace zor
