/*
 * Checks RestorePlan, which compares the configuration read from a device with one loaded from a
 * file. It returns a Restore: the register writes to send in order, an optional line word, notes
 * to show and a refusal text. Each refusal case below also expects no writes and no line word.
 * Each test starts from the methane sample and changes the file copy or the device, so each result
 * follows from that difference.
 */
#include "config/RestorePlan.h"

#include "device/Registers.h"
#include "unit/config/Samples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zor;
using namespace zor::config;

namespace {

// Lets a braced list of writes be compared with EXPECT_EQ against the vector in Restore.
std::vector<RestoreWrite> Writes(std::initializer_list<RestoreWrite> w)
{
    return w;
}

} // namespace

TEST(RestorePlan, WritesTheFilesParametersAsTheChainSendsThem)
{
    const Configuration device = test::Zor11Methane();
    Configuration file = device;
    file.Limit1 = 150;
    file.Hyster = 0x0003; // the chain repeats the byte
    file.Relays = 0x0002 | 0x0010; // a bit that is no relay is not written
    file.Options = OptBlock | OptLowSupply | OptSecondUnit;
    file.Options &= ~OptSecondUnit;
    // The arguments are the device, the file, whether the line settings are written, and the
    // decimal separator used in the message texts.
    const Restore r = RestorePlan(device, file, false, ',');
    EXPECT_EQ(r.Refusal, "");
    // There are seven writes in a fixed order, magnet concentration first and options last.
    // Hysteresis 0x0003 becomes 0x0303, and relays 0x0012 lose the 0x0010 bit. Of OptBlock |
    // OptLowSupply only OptBlock is written. Magnet 250, threshold 2 of 400 and zero zone 10 are
    // written although they equal the device's values.
    EXPECT_EQ(r.Writes,
        Writes({ { RegMagnetConc, 250 }, { RegLimit1, 150 }, { RegLimit2, 400 }, { RegHyster, 0x0303 },
            { RegZeroZone, 10 }, { RegRelays, 0x0002 }, { RegOptions, OptBlock } }));
    EXPECT_FALSE(r.Line);
}

TEST(RestorePlan, RefusedWhenTheScaleOrTheBoundsWouldNotHold)
{
    struct Case {
        std::function<void(Configuration&)> change;
        const char* refusal;
    };
    // Methane at range 500 with two decimals bounds these values at 5,00 %об., so threshold 2 of
    // 501 prints as 5,01 and magnet 600 as 6,00. Gas code 0 is refused against code 1 although
    // both name methane.
    const Case cases[] = {
        { [](Configuration& c) {
             c.Model = ModelZor12;
             c.Serial = 9500001;
         },
            "Другая модель: в файле ZOR-12, выбран прибор ZOR-11." },
        { [](Configuration& c) { c.Gas = 2; },
            "Другой газ: в файле Пропан (C3H8), прибор измеряет Метан (CH4). Пороги были бы записаны в другой "
            "шкале." },
        // Rows 0 and 1 are both methane, in other scales.
        { [](Configuration& c) { c.Gas = 0; },
            "Другой газ: в файле Метан (CH4 100%об), прибор измеряет Метан (CH4). Пороги были бы записаны в другой "
            "шкале." },
        { [](Configuration& c) { c.Options |= OptSecondUnit; },
            "Другая единица измерения. Пороги были бы записаны в другой шкале." },
        { [](Configuration& c) { c.Limit2 = 501; },
            "Порог №2 в файле (5,01 %об.) выше верхней границы прибора (5,00 %об.)." },
        { [](Configuration& c) { c.Magnet = 600; },
            "Концентрация для магнитной градуировки в файле (6,00 %об.) выше верхней границы прибора (5,00 %об.)." },
        { [](Configuration& c) { c.ZeroZone = 501; },
            "Нулевая зона в файле (5,01 %об.) выше верхней границы прибора (5,00 %об.)." },
        { [](Configuration& c) {
             c.Limit1 = 300;
             c.Limit2 = 299;
         },
            "Порог 1 > Порога 2" },
    };
    for (const Case& c : cases) {
        const Configuration device = test::Zor11Methane();
        Configuration file = device;
        c.change(file);
        // Line settings are asked for here, yet a refusal still leaves Line empty.
        const Restore r = RestorePlan(device, file, true, ',');
        EXPECT_EQ(r.Refusal, c.refusal);
        EXPECT_TRUE(r.Writes.empty()) << c.refusal;
        EXPECT_FALSE(r.Line) << c.refusal;
    }
}

TEST(RestorePlan, TheDetectorsOwnValueAboveItsRangeMayBeWrittenBack)
{
    // The panel shows what the detector holds, whatever its range says.
    Configuration device = test::Zor11Methane();
    device.Limit2 = 600;
    // The file equals the device, and threshold 2 of 600 lies above range 500 (5,00), yet the plan
    // is not refused.
    const Restore r = RestorePlan(device, device, false, ',');
    EXPECT_EQ(r.Refusal, "");
    // The hysteresis byte is bounded by the byte, not by the range.
    device.Range = 1000;
    Configuration file = device;
    file.Hyster = 0x00FF;
    EXPECT_EQ(RestorePlan(device, file, false, ',').Refusal, "");
}

TEST(RestorePlan, AnotherSerialIsSaidNotRefused)
{
    const Configuration file = test::Zor11Methane();
    Configuration device = file;
    device.Serial = 9400200;
    device.Firmware = 106;
    // A different serial and firmware are only noted, and all seven writes remain. Serials print
    // as eight digits with leading zeros, and firmware 106 prints as 1.6.
    const Restore r = RestorePlan(device, file, false, ',');
    EXPECT_EQ(r.Refusal, "");
    EXPECT_EQ(r.Writes.size(), 7u);
    ASSERT_GE(r.Notes.size(), 2u);
    EXPECT_EQ(r.Notes[0], "Настройки прибора № 09400123 будут записаны в прибор № 09400200.");
    EXPECT_EQ(r.Notes[1], "Версия в файле 1.5, у прибора 1.6.");
}

TEST(RestorePlan, TheLineSettingsOnlyWhenAskedFor)
{
    const Configuration device = test::Zor11Methane();
    Configuration file = device;
    file.Line = 0x0B64;
    // The line word 0x0B64 comes back unchanged when asked for. When it is not asked for, a note
    // says the address and line settings are not written; the asked plan has no such note.
    const Restore asked = RestorePlan(device, file, true, ',');
    EXPECT_EQ(asked.Line, std::optional<uint16_t>(0x0B64));
    const Restore notAsked = RestorePlan(device, file, false, ',');
    EXPECT_FALSE(notAsked.Line);
    EXPECT_NE(std::find(notAsked.Notes.begin(), notAsked.Notes.end(), "Адрес и настройки связи не записываются."),
        notAsked.Notes.end());
    EXPECT_EQ(std::find(asked.Notes.begin(), asked.Notes.end(), "Адрес и настройки связи не записываются."),
        asked.Notes.end());
}

TEST(RestorePlan, RelaysAsTheModelAndFirmwareLetThemChange)
{
    struct Case {
        Configuration device;
        std::optional<uint16_t> relays; // nothing: not written
    };
    Configuration zor11 = test::Zor11Methane();
    // The file's relays are 0x0007 in every case. The ZOR-11 gets all three bits and the ZOR-10 at
    // firmware 203 only 0x0003. At 105 and 204 no relay write is planned.
    const Case cases[] = {
        { zor11, 0x0007 }, // the diagnostic relay too
        { test::Zor10Ethane(203), 0x0003 }, // no diagnostic relay
        { test::Zor10Ethane(105), std::nullopt }, // fixed modes
        { test::Zor10Ethane(204), std::nullopt },
    };
    for (const Case& c : cases) {
        Configuration file = c.device;
        file.Relays = 0x0007;
        const Restore r = RestorePlan(c.device, file, false, ',');
        ASSERT_EQ(r.Refusal, "");
        // Finds the relay write if there is one; when there is none, it is compared as nullopt.
        const auto w = std::find_if(
            r.Writes.begin(), r.Writes.end(), [](const RestoreWrite& x) { return x.Register == RegRelays; });
        EXPECT_EQ(w == r.Writes.end() ? std::nullopt : std::optional<uint16_t>(w->Value), c.relays)
            << c.device.Firmware;
    }
}
