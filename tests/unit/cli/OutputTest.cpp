/*
 * Checks how Output prints the same two records as JSON lines, semicolon-separated CSV and aligned
 * text, and how it prints a single block. A null value comes out as null in JSON, an empty field
 * in CSV and a dash in text.
 */
#include "cli/Output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zor::cli {
namespace {

const Record kFirst { { "address", 1 }, { "gas", "O2" }, { "unit", "%об." }, { "concentration", 20.9 },
    { "state_text", "Рабочий режим" } };
const Record kSecond { { "address", 12 }, { "gas", "C2H6" }, { "unit", "%НКПР" }, { "concentration", nullptr },
    { "state_text", "Порог; \"2\"" } };

std::string Printed(Format format)
{
    std::ostringstream text;
    Output out(text, format);
    out.Add(kFirst);
    out.Add(kSecond);
    out.Flush();
    return text.str();
}

TEST(OutputTest, JsonIsOneObjectPerLineWithTheFieldsInOrderAndTypesKept)
{
    EXPECT_EQ(Printed(Format::Json),
        "{\"address\":1,\"gas\":\"O2\",\"unit\":\"%об.\",\"concentration\":20.9,\"state_text\":\"Рабочий режим\"}\n"
        "{\"address\":12,\"gas\":\"C2H6\",\"unit\":\"%НКПР\",\"concentration\":null,"
        "\"state_text\":\"Порог; \\\"2\\\"\"}\n");
}

TEST(OutputTest, CsvHasAHeaderAndQuotesWhatWouldSplitAField)
{
    EXPECT_EQ(Printed(Format::Csv),
        "address;gas;unit;concentration;state_text\n"
        "1;O2;%об.;20.9;Рабочий режим\n"
        "12;C2H6;%НКПР;;\"Порог; \"\"2\"\"\"\n");
}

TEST(OutputTest, TextAlignsColumnsByCharactersNotBytes)
{
    // Each column is as wide as its longest cell in characters, plus two. The unit column holds
    // %НКПР, which is five characters, so "unit" is followed by three spaces even though the UTF-8
    // text is longer in bytes.
    EXPECT_EQ(Printed(Format::Text),
        "address  gas   unit   concentration  state_text\n"
        "1        O2    %об.   20.9           Рабочий режим\n"
        "12       C2H6  %НКПР  -              Порог; \"2\"\n");
}

TEST(OutputTest, ABlockIsPrintedAtOnceOneFieldALine)
{
    std::ostringstream text;
    Output out(text, Format::Text);
    // There is no Flush here: the block is in the stream at once. Its keys are padded to the
    // longest key, concentration, plus two, and a blank line follows.
    out.AddBlock({ { "gas", "CO" }, { "concentration", 12.5 } });
    EXPECT_EQ(text.str(), "gas            CO\nconcentration  12.5\n\n");
}

} // namespace
} // namespace zor::cli
