#include "journal/WriteProblem.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace zor::journal {

namespace {

enum class Cause { NoSpace, NoWrite, Other };

Cause FromErrno(int e)
{
    if (e == ENOSPC)
        return Cause::NoSpace;
    if (e == EACCES || e == EPERM || e == EROFS)
        return Cause::NoWrite;
    return Cause::Other;
}

// A file SQLite could not create (its write-ahead log beside the journal)
// comes back as "unable to open" with the cause lost: a file made and taken
// away again in the folder tells it. Made new or not at all: never a file
// or link that is already there (another user's, in a shared folder).
Cause AskFolder(const std::filesystem::path& folder)
{
    const std::string probe = (folder / ".zor-journal-probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    } else if (const Cause c = FromErrno(errno); c != Cause::Other) {
        return c;
    }
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    return !ec && space.available == 0 ? Cause::NoSpace : Cause::Other;
}

constexpr const char* kUntilThen = "; до тех пор операции в журнал не записываются.";

} // namespace

WriteProblem ProblemOf(
    int code, int systemErrno, const std::string& path, const std::string& sqliteMessage, bool opening)
{
    const int primary = code & 0xFF;
    Cause cause = primary == SQLITE_FULL                                                 ? Cause::NoSpace
        : primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH ? Cause::NoWrite
                                                                                         : FromErrno(systemErrno);
    if (cause == Cause::Other)
        cause = AskFolder(std::filesystem::path(path).parent_path());
    switch (cause) {
    case Cause::NoSpace:
        return { "нет места на диске",
            "Нет места на диске для журнала " + path + ". Освободите место на диске" + kUntilThen };
    case Cause::NoWrite:
        return { "нет прав на запись в журнал",
            "Нет прав на запись в журнал " + path
                + ": файл или его папка только для чтения. Разрешите запись в них (права доступа, владелец, "
                  "диск, смонтированный только для чтения)"
                + kUntilThen };
    case Cause::Other:
        break;
    }
    if (opening)
        return { "файл журнала не открывается",
            "Журнал недоступен: не удалось открыть файл " + path + " (" + sqliteMessage + ")." };
    return { "запись в журнал не удалась",
        "Журнал не ведётся: запись в файл " + path + " не удалась (" + sqliteMessage + ")" + kUntilThen };
}

} // namespace zor::journal
