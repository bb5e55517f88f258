/*
 * Checks that ParseIni reads INI text into keys named section/key, and that FromIni takes the
 * remembered line settings and technician from those keys. Quoted values lose their quotes,
 * escaped characters come out as UTF-8, and line settings exist only when the rate reads as a
 * number.
 */
#include "cli/Remembered.h"

#include <gtest/gtest.h>

namespace zor::cli {
namespace {

TEST(RememberedTest, TakesTheWindowsLineAndTechnicianAsQtWroteThem)
{
    const Remembered r = FromIni(ParseIni("[General]\n"
                                          "x=1\n"
                                          "\n"
                                          "[journal]\n"
                                          "cylinderLot=\"A; 17\"\n"
                                          "technician=\\x418\\x432\\x430\\x43d\\x43e\\x432 \\x418.\\x418.\n"
                                          "\n"
                                          "[line]\n"
                                          "baud=9600\n"
                                          "dataBits=7\n"
                                          "echo=2\n"
                                          "parity=0\n"
                                          "port=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n"
                                          "rs485=true\n"
                                          "stopBits=2\n"));
    EXPECT_EQ(r.technician, "Иванов И.И.");
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->port, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(r.line->baud, 9600u);
    // The file's dataBits key ends up in byteSize.
    EXPECT_EQ(r.line->byteSize, 7);
    EXPECT_EQ(r.line->parity, 0);
    EXPECT_EQ(r.line->stopBits, 2);
    EXPECT_TRUE(r.line->rs485);
    EXPECT_EQ(r.line->echo, 2);
}

TEST(RememberedTest, UnquotesAndKeepsUtf8AsItIs)
{
    // Inside quotes the comma stays. An unquoted value ends at ";", which starts a comment, and
    // also loses the space before it.
    const auto keys = ParseIni("[journal]\ntechnician=\"Петров, П.П.\"\ncylinderConc=2,5 ; note\n");
    EXPECT_EQ(keys.at("journal/technician"), "Петров, П.П.");
    EXPECT_EQ(keys.at("journal/cylinderConc"), "2,5");
}

TEST(RememberedTest, NoLineWithoutItsRate)
{
    // The window stores every key of the line at once; a file without the
    // rate holds no line settings.
    EXPECT_FALSE(FromIni(ParseIni("[line]\nport=/dev/ttyUSB0\n")).line);
    // A rate that is not a number counts as missing, and an empty key map gives an empty
    // technician.
    EXPECT_FALSE(FromIni(ParseIni("[line]\nbaud=fast\n")).line);
    EXPECT_EQ(FromIni({}).technician, "");
}

} // namespace
} // namespace zor::cli
