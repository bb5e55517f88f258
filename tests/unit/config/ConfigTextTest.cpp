/*
 * Checks the text form of a device configuration. ToText writes JSON with machine fields, an
 * optional lora block and a readable "panel" object, and ParseText reads it back into a Parsed
 * holding either a Config or a Problem text. Round trips compare whole Configuration values.
 * FromDevice is checked for copying the register cache and for keeping session keys only on
 * request. Damaged and non-JSON input is checked against the exact refusal text, and each damage
 * case edits its own fresh parse of fixtures/version1.json.
 */
#include "config/ConfigText.h"

#include "device/Registers.h"
#include "unit/config/Samples.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>

using namespace zor;
using namespace zor::config;
using nlohmann::ordered_json;

namespace {

// Reads the whole fixture file from the directory named by ZOR_CONFIG_FIXTURES into one string.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(ZOR_CONFIG_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Methane sample with both session keys filled and LoraKeys set, so ToText has keys to write. The
// network key's sixteen bytes all differ, so a reordered key shows in the hex compare.
Configuration WithKeys()
{
    Configuration c = test::Zor11Methane();
    c.Lora->AppSKey = DefaultSessionKey;
    c.Lora->NwkSKey
        = { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xF0 };
    c.LoraKeys = true;
    return c;
}

} // namespace

TEST(ConfigText, EveryKindOfConfigurationReadsBackAsWritten)
{
    // Five shapes must survive the text: the plain sample, one without the radio, one with keys,
    // the ZOR-10 with no radio, and one with 0xFFFF words and an empty time string.
    Configuration noRadio = test::Zor11Methane();
    noRadio.Lora.reset();
    Configuration extremes = test::Zor10Ethane();
    extremes.Line = 0xF7FF; // address 247, every code bit set
    extremes.Options = 0xFFFF;
    extremes.Limit2 = 0xFFFF;
    extremes.Time = "";
    const Configuration cases[] = { test::Zor11Methane(), noRadio, WithKeys(), test::Zor10Ethane(), extremes };
    for (const Configuration& c : cases) {
        const Parsed back = ParseText(ToText(c));
        // ASSERT stops this case before an empty Config is dereferenced; the message shows the
        // parser's reason next to the text it refused.
        ASSERT_TRUE(back.Config) << back.Problem << "\n" << ToText(c);
        EXPECT_EQ(*back.Config, c) << ToText(c);
    }
}

TEST(ConfigText, WritesTheCurrentVersionWithAReadablePart)
{
    // The second ToText argument is the decimal separator of the panel part. Threshold 1 of 200 at
    // the gas's two decimals prints as "2,00 %об." with ',' and threshold 2 of 400 as "4.00 %об."
    // with '.'.
    const ordered_json j = ordered_json::parse(ToText(test::Zor11Methane(), ','));
    EXPECT_EQ(j["format"], FormatName);
    EXPECT_EQ(j["version"], FormatVersion);
    EXPECT_EQ(j["model"], "ZOR-11");
    // Firmware 105 appears as "1.5": the hundreds before the dot and the remainder after it.
    EXPECT_EQ(j["panel"]["Версия"], "1.5");
    EXPECT_EQ(j["panel"]["Порог №1"], "2,00 %об.");
    EXPECT_EQ(j["panel"]["Скорость"], "19200");
    EXPECT_EQ(ordered_json::parse(ToText(test::Zor11Methane(), '.'))["panel"]["Порог №2"], "4.00 %об.");
}

TEST(ConfigText, KeysAreWrittenOnlyWhenKept)
{
    // FromDevice gets the keyed settings both times; only its fourth argument decides whether the
    // keys stay in the Configuration.
    TDevice dev(ModelZor11, 9400123);
    TLoraSettings lora = WithKeys().Lora.value();
    const std::string appKey = KeyHex(lora.AppSKey);

    const Configuration without = FromDevice(dev, "t", lora);
    EXPECT_FALSE(without.LoraKeys);
    // Without the flag the keys are reset to a default TSessionKey, so neither the field names nor
    // the key's hex may appear anywhere in the text.
    EXPECT_EQ(without.Lora->AppSKey, TSessionKey {});
    const std::string text = ToText(without);
    EXPECT_EQ(text.find("skey"), std::string::npos) << text;
    EXPECT_EQ(text.find(appKey), std::string::npos);
    EXPECT_EQ(text.find("AppSKey"), std::string::npos);

    const Configuration with = FromDevice(dev, "t", lora, true);
    const ordered_json j = ordered_json::parse(ToText(with));
    EXPECT_EQ(j["lora"]["app_skey"], appKey);
    EXPECT_EQ(j["lora"]["nwk_skey"], "0102030405060708090A0B0C0D0E0FF0");
    // The readable part never shows a key.
    EXPECT_EQ(j["panel"]["LoRa: AppSKey"], "********");
}

TEST(ConfigText, FromDeviceTakesTheCachedRegisters)
{
    TDevice dev(ModelZor12, 9500007);
    // Each cached register holds 1000 plus its index, so each field below can be traced to the
    // register it came from. The gas register is then overwritten with a real table code, 24.
    for (int r = 0; r < RegCacheSize; ++r)
        dev.Regs[static_cast<size_t>(r)] = static_cast<uint16_t>(1000 + r);
    dev.Regs[RegGas] = 24;
    const Configuration c = FromDevice(dev, "2026-12-13 10:00:00 +00:00");
    EXPECT_EQ(c.Model, ModelZor12);
    EXPECT_EQ(c.Serial, 9500007);
    EXPECT_EQ(c.Gas, 24);
    const std::pair<uint16_t, uint16_t> taken[] = { { c.Line, RegLine }, { c.Options, RegOptions },
        { c.Range, RegRange }, { c.Magnet, RegMagnetConc }, { c.Limit1, RegLimit1 }, { c.Limit2, RegLimit2 },
        { c.Firmware, RegVersion }, { c.Relays, RegRelays }, { c.Hyster, RegHyster }, { c.ZeroZone, RegZeroZone } };
    // For example c.Limit1 must equal 1000 + RegLimit1; a field taken from the wrong register
    // would show another offset.
    for (const auto& [value, reg] : taken)
        EXPECT_EQ(value, 1000 + reg) << "register " << reg;
    // With no LoRa settings passed, the radio stays empty, and the time string is kept as given.
    EXPECT_FALSE(c.Lora);
    EXPECT_EQ(c.Time, "2026-12-13 10:00:00 +00:00");
}

// Every version this program has written is read for ever after; each has
// its file in fixtures/ (a new version adds its own and keeps the old).
TEST(ConfigText, FilesOfEveryVersionAreStillRead)
{
    // The stored file must parse to exactly the methane sample, field by field.
    const Parsed v1 = ParseText(Fixture("version1.json"));
    ASSERT_TRUE(v1.Config) << v1.Problem;
    EXPECT_EQ(*v1.Config, test::Zor11Methane());
}

TEST(ConfigText, ADamagedFileIsRefusedWithItsReason)
{
    struct Case {
        const char* what;
        std::function<void(ordered_json&)> damage;
        const char* reason;
    };
    // The line word keeps the address in its high byte, so 0x0065 carries address 0 and 0xF865
    // address 248, each just outside 1..247. A version above the program's own 1 is refused as
    // newer, while 0 fails the range check.
    const Case cases[] = {
        { "another format", [](ordered_json& j) { j["format"] = "something else"; }, "это не файл настроек прибора" },
        { "no format", [](ordered_json& j) { j.erase("format"); }, "это не файл настроек прибора" },
        { "newer version", [](ordered_json& j) { j["version"] = 2; },
            "версия файла 2 новее, чем читает эта программа (1)" },
        { "version zero", [](ordered_json& j) { j["version"] = 0; }, "поле \"version\" = 0 вне 1..2147483647" },
        { "version as text", [](ordered_json& j) { j["version"] = "1"; }, "поле \"version\" не целое число" },
        { "no serial", [](ordered_json& j) { j.erase("serial"); }, "нет поля \"serial\"" },
        { "serial of another model", [](ordered_json& j) { j["serial"] = 9500001; },
            "номер 9500001 не номер прибора ZOR-11" },
        { "unknown model", [](ordered_json& j) { j["model"] = "ZOR-99"; }, "неизвестная модель \"ZOR-99\"" },
        { "gas beyond the table", [](ordered_json& j) { j["gas"] = 34; }, "поле \"gas\" = 34 вне 0..33" },
        { "no registers", [](ordered_json& j) { j.erase("registers"); }, "нет поля \"registers\"" },
        { "registers not an object", [](ordered_json& j) { j["registers"] = 5; }, "поле \"registers\" не объект" },
        { "threshold beyond a register", [](ordered_json& j) { j["registers"]["limit1"] = 70000; },
            "поле \"registers.limit1\" = 70000 вне 0..65535" },
        { "negative threshold", [](ordered_json& j) { j["registers"]["limit2"] = -1; },
            "поле \"registers.limit2\" = -1 вне 0..65535" },
        { "fractional threshold", [](ordered_json& j) { j["registers"]["zero_zone"] = 1.5; },
            "поле \"registers.zero_zone\" не целое число" },
        { "no hysteresis", [](ordered_json& j) { j["registers"].erase("hysteresis"); },
            "нет поля \"registers.hysteresis\"" },
        { "address 0", [](ordered_json& j) { j["registers"]["line"] = 0x0065; },
            "адрес 0 в поле \"registers.line\" вне 1..247" },
        { "address 248", [](ordered_json& j) { j["registers"]["line"] = 0xF865; },
            "адрес 248 в поле \"registers.line\" вне 1..247" },
        { "no time", [](ordered_json& j) { j.erase("time"); }, "нет поля \"time\"" },
        { "radio without its period", [](ordered_json& j) { j["lora"].erase("period"); }, "нет поля \"lora.period\"" },
        { "short key", [](ordered_json& j) { j["lora"]["app_skey"] = "0102"; },
            "поле \"lora.app_skey\" не 32 шестнадцатеричные цифры" },
        { "one key of two", [](ordered_json& j) { j["lora"]["app_skey"] = std::string(32, 'A'); },
            "нет поля \"lora.nwk_skey\"" },
        { "key with no hex digits",
            [](ordered_json& j) {
                // Thirty-one valid digits and a final 'G' give the right length but not all hex.
                // The network key is made valid, so the app key alone is at fault.
                j["lora"]["app_skey"] = std::string(31, 'A') + "G";
                j["lora"]["nwk_skey"] = std::string(32, 'A');
            },
            "поле \"lora.app_skey\" не 32 шестнадцатеричные цифры" },
    };
    for (const Case& c : cases) {
        // A fresh parse for each case keeps one damage from leaking into the next.
        ordered_json j = ordered_json::parse(Fixture("version1.json"));
        c.damage(j);
        const Parsed p = ParseText(j.dump());
        EXPECT_FALSE(p.Config) << c.what;
        EXPECT_EQ(p.Problem, c.reason) << c.what;
    }
}

TEST(ConfigText, TextThatIsNoJsonIsNamedSo)
{
    // Byte positions count from 1. Empty text fails at byte 1, and the cut-off object fails after
    // its 11 characters, at byte 12. The INI text fails at byte 2, because '[' could still begin
    // JSON. A valid JSON array is refused as not a settings file.
    const std::pair<std::string, std::string> cases[] = {
        { "", "файл не в формате JSON (байт 1)" },
        { "{\"format\": ", "файл не в формате JSON (байт 12)" },
        { "[Настройки]\nПорог=1\n", "файл не в формате JSON (байт 2)" },
        { "[1, 2]", "это не файл настроек прибора" },
    };
    for (const auto& [text, reason] : cases) {
        const Parsed p = ParseText(text);
        EXPECT_FALSE(p.Config) << text;
        EXPECT_EQ(p.Problem, reason) << text;
    }
}
