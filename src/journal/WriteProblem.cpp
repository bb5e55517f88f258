#include "journal/WriteProblem.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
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
// away again in the folder tells it.
Cause AskFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path probe = folder / ".zor-journal-probe";
    errno = 0;
    if (std::FILE* f = std::fopen(probe.string().c_str(), "wb")) {
        std::fclose(f);
        std::error_code ec;
        std::filesystem::remove(probe, ec);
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
