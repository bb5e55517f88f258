/*
 * Checks three functions. Compare lists the settings two configurations differ in, as named pairs
 * of text in the panel's units; OutcomeText sums such a list up in Russian words; Identity names
 * the model, serial and firmware apart. Each test changes a copy of a sample configuration and
 * checks what is reported and what is not: values the panel does not show, masked keys, a gas
 * change that changes the scale, and the address and line settings, which the outcome names
 * separately. The last argument to Compare is the decimal separator, a comma in every case here.
 */
#include "config/Compare.h"

#include "device/Registers.h"
#include "unit/config/Samples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zor;
using namespace zor::config;

TEST(ConfigCompare, OneChangedSettingIsNamedWithBothValuesInThePanelsUnits)
{
    // Each case is a change to one field and the single difference it must produce, with both
    // values already formatted.
    struct Case {
        std::function<void(Configuration&)> change;
        Difference expected;
    };
    const Case cases[] = {
        { [](Configuration& c) { c.Limit1 = 250; }, { "Порог №1", "2,00 %об.", "2,50 %об." } },
        { [](Configuration& c) { c.Limit2 = 401; }, { "Порог №2", "4,00 %об.", "4,01 %об." } },
        { [](Configuration& c) { c.Magnet = 300; },
            { "Концентрация для магнитной градуировки", "2,50 %об.", "3,00 %об." } },
        { [](Configuration& c) { c.Hyster = 0x0707; }, { "Гистерезис", "0,05 %об.", "0,07 %об." } },
        { [](Configuration& c) { c.ZeroZone = 0; }, { "Нулевая зона", "0,10 %об.", "0,00 %об." } },
        { [](Configuration& c) { c.Line = 0x0A65; }, { "Адрес", "9", "10" } },
        { [](Configuration& c) { c.Line = 0x0964; }, { "Скорость", "19200", "9600" } },
        { [](Configuration& c) { c.Line = 0x0955; }, { "Четность", "Чет", "Нечет" } },
        { [](Configuration& c) { c.Line = 0x09A5; }, { "Стоп-бит", "1", "2" } },
        { [](Configuration& c) { c.Line = 0x0968; }, { "Скорость", "19200", "115200" } },
        { [](Configuration& c) { c.Line = 0x0975; }, { "Четность", "Чет", "код 3" } },
        { [](Configuration& c) { c.Relays = 0x0004; }, { "Реле №1", "Нормально замкнутое", "Нормально разомкнутое" } },
        { [](Configuration& c) { c.Relays = 0x0007; }, { "Реле №2", "Нормально разомкнутое", "Нормально замкнутое" } },
        { [](Configuration& c) { c.Relays = 0x0001; },
            { "Реле диаг.", "Нормально замкнутое", "Нормально разомкнутое" } },
        { [](Configuration& c) { c.Options = 0; }, { "Блокировать показания при превышении порогов", "да", "нет" } },
        { [](Configuration& c) { c.Range = 1000; }, { "Диапазон", "5,00 %об.", "10,00 %об." } },
        { [](Configuration& c) { c.Lora->Period = 120; }, { "LoRa: период, с", "60", "120" } },
        { [](Configuration& c) { c.Lora->State = LoraFactory; },
            { "LoRa: состояние", "Активен", "Исходные значения" } },
    };
    const Configuration before = test::Zor11Methane();
    for (const Case& c : cases) {
        Configuration after = before;
        c.change(after);
        // There must be exactly one difference per case: a change to the line word or to the relay
        // bits must show up as one named setting, not as the raw register.
        const std::vector<Difference> d = Compare(before, after, ',');
        ASSERT_EQ(d.size(), 1u) << c.expected.Name;
        EXPECT_EQ(d[0].Name, c.expected.Name);
        EXPECT_EQ(d[0].First, c.expected.First) << c.expected.Name;
        EXPECT_EQ(d[0].Second, c.expected.Second) << c.expected.Name;
    }
}

TEST(ConfigCompare, WhatThePanelDoesNotShowIsNoDifference)
{
    const Configuration before = test::Zor11Methane();
    // Each of these changes must leave Compare's list empty. They cover bits and fields the panel
    // does not show, the serial and firmware (which Identity reports instead), and a radio block
    // present on one side only.
    const std::function<void(Configuration&)> unseen[] = {
        [](Configuration& c) { c.Hyster = 0x0005; }, // the high byte
        [](Configuration& c) { c.Options |= OptLowSupply; }, // a state, not a setting
        [](Configuration& c) { c.Relays |= 0x0010; }, // no relay
        [](Configuration& c) { c.Time = "2027-01-01 00:00:00 +00:00"; },
        [](Configuration& c) { c.Serial = 9400999; }, // identity, said apart
        [](Configuration& c) { c.Firmware = 106; },
        [](Configuration& c) { c.Lora.reset(); }, // only one of them has a radio
    };
    for (size_t i = 0; i < std::size(unseen); ++i) {
        Configuration after = before;
        unseen[i](after);
        EXPECT_TRUE(Compare(before, after, ',').empty()) << "case " << i;
    }
}

TEST(ConfigCompare, KeysAreComparedButNeverShown)
{
    Configuration a = test::Zor11Methane();
    a.LoraKeys = true;
    a.Lora->AppSKey = DefaultSessionKey;
    Configuration b = a;
    // Flipping one bit of the key is enough to make a difference, yet both sides print MaskedText,
    // so the key itself never appears.
    b.Lora->AppSKey[15] ^= 1;
    const std::vector<Difference> d = Compare(a, b, ',');
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].Name, "LoRa: AppSKey");
    EXPECT_EQ(d[0].First, MaskedText);
    EXPECT_EQ(d[0].Second, MaskedText);
    // A file without keys says nothing about them.
    Configuration noKeys = b;
    // With LoraKeys false on one side, the differing key is not compared at all.
    noKeys.LoraKeys = false;
    EXPECT_TRUE(Compare(a, noKeys, ',').empty());
}

TEST(ConfigCompare, AnotherGasIsShownInEachOnesOwnScale)
{
    Configuration ethane = test::Zor11Methane();
    ethane.Gas = 5; // one decimal, %НКПР
    // Gas comes first in the list. The limits keep the same raw numbers but print in each gas's
    // scale, so 200 reads as 2,00 %об. for methane and 20,0 %НКПР for ethane.
    const std::vector<Difference> d = Compare(test::Zor11Methane(), ethane, ',');
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].Name, "Газ");
    EXPECT_EQ(d[0].Second, "Этан (C2H6)");
    const auto limit1 = std::find_if(d.begin(), d.end(), [](const Difference& x) { return x.Name == "Порог №1"; });
    ASSERT_NE(limit1, d.end());
    EXPECT_EQ(limit1->First, "2,00 %об.");
    EXPECT_EQ(limit1->Second, "20,0 %НКПР");
}

TEST(ConfigCompare, TheDiagnosticRelayOnlyWhereTheModelHasIt)
{
    Configuration a = test::Zor10Ethane();
    Configuration b = a;
    b.Relays ^= RelayDiag;
    // Zor10Ethane has no diagnostic relay, so toggling its bit is not reported.
    EXPECT_TRUE(Compare(a, b, ',').empty());
}

TEST(ConfigCompare, TheOutcomeInWords)
{
    EXPECT_EQ(OutcomeText(std::nullopt), "нет сохранённых настроек");
    EXPECT_EQ(OutcomeText(std::vector<Difference> {}), "совпадает");
    // The count word follows Russian plural rules: a last digit of 1 takes параметр, and 2 to 4
    // take параметра. Every other count takes параметров, including 11 to 14 and 111, whatever
    // their last digit.
    const std::pair<size_t, const char*> counts[] = { { 1, "отличается: 1 параметр" }, { 2, "отличается: 2 параметра" },
        { 3, "отличается: 3 параметра" }, { 4, "отличается: 4 параметра" }, { 5, "отличается: 5 параметров" },
        { 11, "отличается: 11 параметров" }, { 12, "отличается: 12 параметров" }, { 14, "отличается: 14 параметров" },
        { 21, "отличается: 21 параметр" }, { 22, "отличается: 22 параметра" }, { 25, "отличается: 25 параметров" },
        { 111, "отличается: 111 параметров" }, { 101, "отличается: 101 параметр" } };
    for (const auto& [n, text] : counts)
        EXPECT_EQ(OutcomeText(std::vector<Difference>(n)), text) << n;
}

// The address and line settings are where a detector answers, not how it
// works: a clone keeps its own. The outcome counts the settings and names
// the line settings apart.
TEST(ConfigCompare, TheAddressAndLineSettingsAreNamedApart)
{
    struct Case {
        std::function<void(Configuration&)> change;
        const char* outcome;
    };
    // Address and line changes on their own still count as a match, and the outcome appends their
    // names separated by commas. A real setting change is counted before them.
    const Case cases[] = {
        { [](Configuration& c) { c.Line = 0x0A65; }, "совпадает; адрес и настройки связи отличаются: Адрес" },
        { [](Configuration& c) { c.Line = 0x0A64; }, "совпадает; адрес и настройки связи отличаются: Адрес, Скорость" },
        { [](Configuration& c) {
             c.Line = 0x0A65;
             c.Limit1 = 250;
         },
            "отличается: 1 параметр; адрес и настройки связи отличаются: Адрес" },
        { [](Configuration& c) { c.Limit1 = 250; }, "отличается: 1 параметр" },
    };
    const Configuration before = test::Zor11Methane();
    for (const Case& c : cases) {
        Configuration after = before;
        c.change(after);
        EXPECT_EQ(OutcomeText(Compare(before, after, ',')), c.outcome);
    }
}

TEST(ConfigCompare, IdentityNamesModelSerialAndFirmware)
{
    const Configuration a = test::Zor11Methane();
    EXPECT_TRUE(Identity(a, a).empty());
    Configuration b = a;
    b.Serial = 9400124;
    b.Firmware = 110;
    const std::vector<Difference> d = Identity(a, b);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].Name, "Серийный номер");
    // The serial is printed zero-padded to eight digits.
    EXPECT_EQ(d[0].Second, "09400124");
    EXPECT_EQ(d[1].Name, "Версия");
    EXPECT_EQ(d[1].First, "1.5");
    EXPECT_EQ(d[1].Second, "1.10");
    // Against another model, the first identity entry is the model name.
    EXPECT_EQ(Identity(a, test::Zor10Ethane())[0].Second, "ZOR-10");
}
