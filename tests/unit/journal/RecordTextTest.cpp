#include "journal/JournalRecord.h"

#include <gtest/gtest.h>

namespace zor::journal {
namespace {

// A record's numbers keep their comma; a window with "." as its separator
// shows them with it, and nothing else of the text changes.
TEST(WithSeparator, WritesTheRecordsDecimalCommasWithTheWindowsSeparator)
{
    const struct {
        const char* text;
        char separator;
        const char* shown;
    } cases[] = {
        { "23,5", '.', "23.5" },
        { "-0,25 %об.", '.', "-0.25 %об." },
        { "Порог 1: 25,0, в журнале 20,0", '.', "Порог 1: 25.0, в журнале 20.0" },
        { "адрес 1, 19200 бит/с", '.', "адрес 1, 19200 бит/с" },
        { "Концентрация ПГС, %НКПР", '.', "Концентрация ПГС, %НКПР" },
        { ",5 и 5,", '.', ",5 и 5," },
        { "версия 2.04", ',', "версия 2.04" },
        { "23,5", ',', "23,5" },
        { "", '.', "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithSeparator(c.text, c.separator), c.shown) << c.text;
}

} // namespace
} // namespace zor::journal
