/*
 * Builds the short and the full message for a failed open or write of the journal. It looks for a
 * cause first in the SQLite result code, then in the system error number, and last by probing the
 * journal's folder. A found cause gives the same message whether opening or writing; otherwise the
 * message names the operation and quotes SQLite's text.
 */
#include "journal/WriteProblem.h"

#include "runtime/Utf8Path.h"

#include "journal/WriteCause.h"

#include <sqlite3.h>

#include <filesystem>

namespace zor::journal {

namespace {

constexpr const char* kUntilThen = "; до тех пор операции в журнал не записываются.";

} // namespace

WriteProblem ProblemOf(
    int code, int systemErrno, const std::string& path, const std::string& sqliteMessage, bool opening)
{
    // Extended result codes keep the primary code in the low byte. For example, SQLITE_IOERR_WRITE
    // (778) & 0xFF is SQLITE_IOERR (10).
    const int primary = code & 0xFF;
    WriteCause cause = primary == SQLITE_FULL ? WriteCause::NoSpace
        : primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH
        ? WriteCause::NoWrite
        : CauseOfSystemError(systemErrno);
    if (cause == WriteCause::Other)
        cause = AskFolder(Utf8Path(path).parent_path());
    switch (cause) {
    case WriteCause::NoSpace:
        return { "нет места на диске",
            "Нет места на диске для журнала " + path + ". Освободите место на диске" + kUntilThen };
    case WriteCause::NoWrite:
        return { "нет прав на запись в журнал",
            "Нет прав на запись в журнал " + path
                + ": файл или его папка только для чтения. Разрешите запись в них (права доступа, владелец, "
                  "диск, смонтированный только для чтения)"
                + kUntilThen };
    case WriteCause::Other:
        break;
    }
    // Only the write failure ends with the suffix that no operations are recorded until then.
    if (opening)
        return { "файл журнала не открывается",
            "Журнал недоступен: не удалось открыть файл " + path + " (" + sqliteMessage + ")." };
    return { "запись в журнал не удалась",
        "Журнал не ведётся: запись в файл " + path + " не удалась (" + sqliteMessage + ")" + kUntilThen };
}

} // namespace zor::journal
