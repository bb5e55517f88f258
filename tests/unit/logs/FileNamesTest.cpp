#include "logs/FileNames.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

// 11.12.2026 11:00 UTC, 14:00 in Moscow.
constexpr journal::WallTime kMoscow { 1'796'986'800, 180 };

TEST(ProposedFileName, SaysWhatWhoseAndWhenInNamesEverySystemTakes)
{
    const struct {
        std::vector<std::string> parts;
        bool withTime;
        const char* ext;
        const char* name;
    } cases[] = {
        { { "Настройки", "ZOR-10", "09400123" }, false, "json", "Настройки_ZOR-10_09400123_2026-12-11.json" },
        // A site typed by the technician: blanks and a slash.
        { { "Настройки", "ZOR-12", "09400124", "Цех 3/ввод" }, false, "json",
            "Настройки_ZOR-12_09400124_Цех_3-ввод_2026-12-11.json" },
        // Empty parts are left out; the time to the minute.
        { { "Тренд", "", "09400125" }, true, "csv", "Тренд_09400125_2026-12-11_14-00.csv" },
        { { "Журнал" }, false, "csv", "Журнал_2026-12-11.csv" },
        { { "Отчёт: \"котельная\" <1>?*|\\" }, false, "pdf", "Отчёт-_-котельная-_-1-----_2026-12-11.pdf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(logs::ProposedFileName(c.parts, kMoscow, c.withTime, c.ext), c.name);
}

TEST(ProposedFileName, NamesThePortByItsLastPart)
{
    const struct {
        const char* port;
        const char* shown;
    } cases[] = {
        { "/dev/ttyUSB0", "ttyUSB0" },
        { "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "usb-FTDI_FT232R-if00-port0" },
        { "tcp://192.168.1.10:502", "tcp-192.168.1.10:502" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(logs::PortForFileName(c.port), c.shown) << c.port;
    // The colon that PortForFileName keeps is then turned into a hyphen by ProposedFileName,
    // giving "…10-502".
    EXPECT_EQ(
        logs::ProposedFileName({ "Лог_обмена", logs::PortForFileName("tcp://192.168.1.10:502") }, kMoscow, true, "log"),
        "Лог_обмена_tcp-192.168.1.10-502_2026-12-11_14-00.log");
}

} // namespace
} // namespace zor
