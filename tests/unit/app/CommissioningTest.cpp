// Commissioning in virtual time against the simulator: new detectors
// connected one after another at the factory address are each found,
// given the next free address (past the tree's detectors and one that
// answers outside the tree), written with the template's settings, found
// again at their new address and checked; two detectors answering at the
// factory address at once are said and nothing is written. The probes'
// verdicts and the free address as tables of their own.

#include "FactoryDevice.h"
#include "JournalFixture.h"

#include "app/CommissionProbe.h"
#include "app/Commissioning.h"
#include "config/Configuration.h"
#include "journal/Operation.h"
#include "sim/SimDetector.h"

#include <algorithm>

namespace zor::test {
namespace {

TEST(CommissionProbe, OneDetectorOnlyWhenEveryProbeHeardTheSameSerialCleanly)
{
    const ProbeHeard one { 9400011, 0, 0 };
    const ProbeHeard none {};
    const struct {
        const char* name;
        std::vector<ProbeHeard> probes;
        AtAddress what;
        int32_t serial;
    } cases[] {
        { "nobody", { none, none, none }, AtAddress::Nobody, 0 },
        { "one, every time", { one, one, one }, AtAddress::One, 9400011 },
        { "one, once", { none, one, none }, AtAddress::One, 9400011 },
        { "two serials", { one, { 9400012, 0, 0 }, one }, AtAddress::Several, 0 },
        { "garbled answers", { { std::nullopt, 9, 0 }, none, none }, AtAddress::Several, 0 },
        { "an answer and a stray frame", { one, { 9400011, 0, 1 }, one }, AtAddress::Several, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AddressFinding f = JudgeProbes(c.probes);
        EXPECT_EQ(f.what, c.what);
        EXPECT_EQ(f.serial, c.serial);
    }
}

TEST(CommissionProbe, TheNextFreeAddressSkipsTheTreeTheFactoryAndTheTaken)
{
    DeviceTable devices;
    devices.create(2, ModelZor11, 9400002);
    devices.create(3, ModelZor11, 9400003);
    EXPECT_EQ(NextFreeAddress(devices, 1, 1, {}), 4);
    EXPECT_EQ(NextFreeAddress(devices, 4, 1, {}), 1);
    EXPECT_EQ(NextFreeAddress(devices, 1, 1, { 4, 5 }), 6);
    for (int a = 1; a < DeviceTable::Size; ++a)
        if (!devices.at(a))
            devices.create(a, ModelZor11, 9400000 + a);
    EXPECT_EQ(NextFreeAddress(devices, 1, 1, {}), std::nullopt);
    EXPECT_EQ(Commissioning::NextTag("Котельная 9"), "Котельная 10");
    EXPECT_EQ(Commissioning::NextTag("Цех"), "Цех");
    EXPECT_EQ(Commissioning::NextTag(""), "");
}

class CommissioningTest : public JournalFixture {
protected:
    static constexpr uint8_t kFactory = 1;

    void SetUp() override
    {
        JournalFixture::SetUp();
        bus.setCollisions(true);
        // In the tree: 2 and 3; answering but not in the tree: 4.
        bus.add(SimModel::Zor11, 2).serial(9400002);
        bus.add(SimModel::Zor11, 3).serial(9400003);
        MakeForm();
        form->Journal().Attach(store.get(), &clock);
        form->Journal().Settings.technician = "Петров П.П.";
        SearchUpTo(3);
        bus.add(SimModel::Zor11, 4).serial(9400004);
        sent.clear();
        form->Commission().Begin(kFactory, Template());
    }
    // The template: a detector of the same model and gas with thresholds,
    // relays and blocking of its own.
    config::Configuration Template()
    {
        TDevice d = FactoryDevice(SimModel::Zor11, ModelZor11, 9400099);
        d.Regs[RegLimit1] = 30;
        d.Regs[RegLimit2] = 60;
        d.Regs[RegRelays] = Relay1 | RelayDiag;
        d.Regs[RegOptions] |= OptBlock;
        return config::FromDevice(d, "2026-12-01 09:00:00 +01:00");
    }
    Commissioning& c() { return form->Commission(); }
    // Runs until the session waits for the technician.
    void Settle()
    {
        loop.advanceUntil(
            [this] {
                return c().State() == Commissioning::Phase::Idle || c().State() == Commissioning::Phase::Proposed;
            },
            60000);
    }
};

TEST_F(CommissioningTest, ThreeNewDetectorsOneAfterAnotherGetAddressTemplateAndRecord)
{
    const int32_t serials[] = { 9400011, 9400012, 9400013 };
    const uint8_t expected[] = { 5, 6, 7 };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        bus.add(SimModel::Zor11, kFactory).serial(static_cast<uint32_t>(serials[i]));
        c().FindNew();
        Settle();
        ASSERT_EQ(c().State(), Commissioning::Phase::Proposed) << c().Status();
        ASSERT_TRUE(c().Proposed());
        EXPECT_EQ(c().Proposed()->serial, serials[i]);
        EXPECT_EQ(c().Proposed()->address, expected[i]) << "past the tree, the factory and 4 that answers";
        EXPECT_EQ(c().Proposed()->tag, i == 0 ? "" : "Насосная " + std::to_string(i + 1));
        c().Accept(c().Proposed()->address, "Насосная " + std::to_string(i + 1));
        Settle();
        ASSERT_EQ(c().Rows().size(), static_cast<size_t>(i + 1)) << c().Status();
        const CommissionedRow& row = c().Rows().back();
        EXPECT_EQ(row.result, "введён") << c().Status();
        EXPECT_EQ(row.address, expected[i]);
        EXPECT_EQ(row.serial, serials[i]);
        EXPECT_EQ(row.model, "ZOR-11");
        EXPECT_EQ(row.gas, "CH4");
        // The detector itself holds the template's settings at its new address.
        SimDetector& d = bus.detector(expected[i]);
        EXPECT_EQ(d.holding(RegLimit1), 30);
        EXPECT_EQ(d.holding(RegLimit2), 60);
        EXPECT_EQ(d.holding(RegRelays) & (Relay1 | Relay2 | RelayDiag), Relay1 | RelayDiag);
        EXPECT_FALSE(d.writePermission());
        EXPECT_EQ(bus.find(kFactory), nullptr);
        EXPECT_EQ(store->Site(serials[i]), "Насосная " + std::to_string(i + 1));
    }
    // Each has its record of the template's write, and of its move.
    int commissioned = 0;
    for (const journal::JournalRecord& r : Records())
        if (r.kind == static_cast<int>(journal::Operation::Commission)) {
            ++commissioned;
            EXPECT_TRUE(r.success) << r.result;
            EXPECT_EQ(r.operation, "Ввод в эксплуатацию");
        }
    EXPECT_EQ(commissioned, 3);
    // The tree holds them at their new addresses.
    for (uint8_t a : expected)
        EXPECT_NE(DeviceNode(a), nullptr);
}

TEST_F(CommissioningTest, TwoDetectorsAtTheFactoryAddressAreSaidAndNothingIsWritten)
{
    bus.add(SimModel::Zor11, kFactory).serial(9400011);
    bus.add(SimModel::Zor11, kFactory).serial(9400012);
    c().FindNew();
    Settle();
    EXPECT_EQ(c().State(), Commissioning::Phase::Idle);
    EXPECT_NE(c().Status().find("отвечают два прибора или более"), std::string::npos) << c().Status();
    EXPECT_FALSE(c().Proposed());
    EXPECT_TRUE(WritesSent().empty());
    // One of them disconnected: the other is found.
    bus.detector(kFactory).silent();
    c().FindNew();
    Settle();
    ASSERT_EQ(c().State(), Commissioning::Phase::Proposed) << c().Status();
    EXPECT_EQ(c().Proposed()->serial, 9400012);
}

TEST_F(CommissioningTest, NobodyAtTheFactoryAddressIsSaid)
{
    c().FindNew();
    Settle();
    EXPECT_EQ(c().State(), Commissioning::Phase::Idle);
    EXPECT_NE(c().Status().find("не отвечает"), std::string::npos) << c().Status();
    EXPECT_TRUE(WritesSent().empty());
}

TEST_F(CommissioningTest, ATemplateOfAnotherGasIsRefusedAndTheDetectorStays)
{
    bus.add(SimModel::Zor11, kFactory).serial(9400011).gas(5);
    c().FindNew();
    Settle();
    ASSERT_EQ(c().State(), Commissioning::Phase::Proposed) << c().Status();
    c().Accept(5, "Насосная");
    Settle();
    ASSERT_EQ(c().Rows().size(), 1u);
    EXPECT_EQ(c().Rows()[0].result.rfind("шаблон не подходит: ", 0), 0u) << c().Rows()[0].result;
    EXPECT_TRUE(WritesSent().empty());
    EXPECT_NE(bus.find(kFactory), nullptr);
    EXPECT_EQ(DeviceNode(kFactory), nullptr) << "it leaves the tree, to be disconnected";
}

// A write the detector refuses stops its turn where it stands: refused in
// the template, it is not moved; refused at the address, it holds the
// template but answers at the factory address still. Either way it stays
// there, leaves the tree to be disconnected, and its row and the journal
// say what failed.
TEST_F(CommissioningTest, AFailedWriteLeavesTheDetectorAtTheFactoryAddress)
{
    struct Case {
        const char* what;
        uint16_t refused;
        int32_t serial;
        const char* result;
        // Threshold 1 after (the refused threshold 2 goes first, the
        // template raising both), and whether an address write went out.
        uint16_t limit1;
        bool addressSent;
    };
    const Case cases[] = {
        { "template", RegLimit2, 9400011, "настройки шаблона не записаны", 20, false },
        { "address", RegLine, 9400012, "адрес не записан", 30, true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimDetector& d = bus.add(SimModel::Zor11, kFactory).serial(static_cast<uint32_t>(k.serial)).limits(20, 25);
        d.faults().exceptions.push_back({ 6, k.refused, 4 });
        sent.clear();
        c().FindNew();
        Settle();
        ASSERT_EQ(c().State(), Commissioning::Phase::Proposed) << c().Status();
        c().Accept(5, "Насосная");
        Settle();
        ASSERT_FALSE(c().Rows().empty()) << c().Status();
        EXPECT_EQ(c().Rows().back().result, k.result);
        EXPECT_EQ(c().Rows().back().address, kFactory);
        EXPECT_NE(c().Status().find("Прибор оставлен по адресу 1"), std::string::npos) << c().Status();
        const auto writes = WritesSent();
        EXPECT_EQ(
            std::any_of(writes.begin(), writes.end(), [](const Frame& f) { return f[3] == RegLine; }), k.addressSent);
        EXPECT_EQ(bus.find(5), nullptr);
        EXPECT_FALSE(d.writePermission());
        EXPECT_EQ(d.holding(RegLimit1), k.limit1);
        EXPECT_EQ(DeviceNode(kFactory), nullptr) << "it leaves the tree, to be disconnected";
        // Disconnected.
        d.silent();
    }
    int failed = 0;
    for (const journal::JournalRecord& r : Records())
        failed += r.success ? 0 : 1;
    EXPECT_EQ(failed, 2) << "the template's write and the address's, each on record as failed";
}

TEST_F(CommissioningTest, ANewDetectorThatFallsSilentBeforeItIsReadEndsItsTurn)
{
    bus.add(SimModel::Zor11, kFactory).serial(9400011);
    c().FindNew();
    Settle();
    ASSERT_EQ(c().State(), Commissioning::Phase::Proposed) << c().Status();
    bus.detector(kFactory).silent();
    c().Accept(5, "Насосная");
    Settle();
    ASSERT_EQ(c().Rows().size(), 1u);
    EXPECT_EQ(c().Rows()[0].result, "не прочитан");
    EXPECT_EQ(c().Rows()[0].address, kFactory);
    EXPECT_TRUE(WritesSent().empty());
    EXPECT_EQ(DeviceNode(kFactory), nullptr);
}

} // namespace
} // namespace zor::test
