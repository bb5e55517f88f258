/*
 * Checks that ParseOptions turns an argument list into an Options value, and that a wrong list
 * throws UsageError. The first test goes through each command with its options, in both the
 * "--name value" and "--name=value" forms. The second test feeds in wrong lists and only requires
 * that the error text contain a given phrase, so a message can be reworded as long as that phrase
 * stays in it.
 */
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zor::cli {
namespace {

using Args = std::vector<std::string>;

TEST(OptionsTest, TakesEachCommandWithItsOptions)
{
    // --fast alone sets fast but leaves fastMs empty, because the word after it here is an option,
    // not a number; -p fills the port inside line.
    const Options scan = ParseOptions({ "scan", "-p", "/dev/ttyUSB0", "--fast", "--from", "5", "--to=9", "--json" });
    EXPECT_EQ(scan.command, "scan");
    EXPECT_EQ(scan.line.port, "/dev/ttyUSB0");
    EXPECT_TRUE(scan.fast);
    EXPECT_FALSE(scan.fastMs);
    EXPECT_EQ(scan.from, 5);
    EXPECT_EQ(scan.to, 9);
    EXPECT_EQ(scan.format, Format::Json);

    // The fast step's time is the next word when that is a number.
    EXPECT_EQ(ParseOptions({ "scan", "--fast", "20", "-p", "x" }).fastMs, 20u);
    // The =form gives the fast step's time with no separate word, in the same way as --to=9 above.
    EXPECT_EQ(ParseOptions({ "scan", "--fast=30" }).fastMs, 30u);

    const Options line = ParseOptions({ "read", "-a", "17", "--baud", "9600", "--parity", "none", "--stop-bits", "2",
        "--data-bits", "7", "--rs485", "--echo", "on", "--watch", "60", "--port", "tcp://10.0.0.5:502" });
    EXPECT_EQ(line.address, 17);
    EXPECT_EQ(line.line.baud, 9600u);
    EXPECT_EQ(line.line.parity, 0); // ports::TParity::pNone
    EXPECT_EQ(line.line.stopBits, 2); // ports::TStopBits::sbTwo
    EXPECT_EQ(line.line.dataBits, 7);
    EXPECT_EQ(line.line.rs485, true);
    EXPECT_EQ(line.line.echo, 1); // ports::AdapterEcho::On
    EXPECT_EQ(line.watchSeconds, 60u);
    EXPECT_EQ(line.line.port, "tcp://10.0.0.5:502");

    // The one word that is not an option, site.json, becomes the file, and the technician's
    // Cyrillic name is kept as typed.
    const Options restore = ParseOptions({ "restore", "-a", "3", "site.json", "--yes", "--technician", "Петров П.П." });
    EXPECT_EQ(restore.file, "site.json");
    EXPECT_TRUE(restore.yes);
    EXPECT_EQ(restore.technician, "Петров П.П.");

    const Options journal = ParseOptions({ "journal", "--serial", "9400102", "--since", "2026-12-01", "--csv", "--site",
        "котельная", "--technician=Петров" });
    EXPECT_EQ(journal.serial, 9400102);
    EXPECT_EQ(journal.since, "2026-12-01");
    EXPECT_EQ(journal.format, Format::Csv);
    EXPECT_EQ(journal.site, "котельная");
    EXPECT_EQ(journal.technician, "Петров");

    // --help turns any command into help, and --version works with no command before it.
    EXPECT_EQ(ParseOptions({ "scan", "--help" }).command, "help");
    EXPECT_EQ(ParseOptions({ "--version" }).command, "version");
}

TEST(OptionsTest, RefusesAWrongCommandLineSayingWhat)
{
    // Each case pairs a wrong argument list with a phrase that its UsageError text must contain.
    const struct {
        Args args;
        std::string says;
    } cases[] = {
        { {}, "не задана команда" },
        { { "erase" }, "неизвестная команда «erase»" },
        { { "scan", "--bogus" }, "неизвестный параметр --bogus" },
        { { "read" }, "read: не задан адрес прибора (-a АДРЕС)" },
        { { "read", "-a", "0" }, "--address: нужно число от 1 до 247" },
        { { "read", "-a", "248" }, "--address: нужно число от 1 до 247" },
        { { "read", "-a", "5x" }, "а не «5x»" },
        { { "read", "-a" }, "-a: не задано значение" },
        { { "scan", "--from", "9", "--to", "3" }, "--from не может быть больше --to" },
        { { "scan", "--parity", "even-ish" }, "--parity: одно из none, odd, even, mark, space" },
        { { "scan", "--fast", "0" }, "--fast: нужно число от 1 до 1100" },
        { { "scan", "--json", "--csv" }, "только одно из них" },
        { { "scan", "--yes" }, "--yes не относится к команде scan" },
        { { "read", "-a", "3", "--site", "Цех" }, "--site не относится к команде read" },
        { { "journal", "--site" }, "--site: не задано значение" },
        { { "read", "-a", "3", "--sweep" }, "--sweep не относится к команде read" },
        { { "ports", "--port", "/dev/ttyS0" }, "--port не относится к команде ports" },
        { { "backup", "-a", "3" }, "backup: не задан файл" },
        { { "read", "-a", "3", "extra" }, "лишний аргумент «extra»" },
        { { "scan", "--rs485=yes" }, "--rs485 не принимает значения" },
    };
    // The cases cover range edges (address 0 and 248 outside 1..247, and --fast 0), a value
    // missing at the end, options that belong to other commands, --from above --to, both --json
    // and --csv, and a value given to a flag.
    for (const auto& c : cases) {
        try {
            ParseOptions(c.args);
            // This line is reached only when the list parsed without throwing; any other exception
            // type escapes the loop and fails the test.
            ADD_FAILURE() << "taken: " << ::testing::PrintToString(c.args);
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << ::testing::PrintToString(c.args) << ": " << e.what();
        }
    }
}

} // namespace
} // namespace zor::cli
