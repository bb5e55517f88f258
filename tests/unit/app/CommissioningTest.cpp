// Commissioning in virtual time against the simulator: new detectors
// connected one after another at the factory address are each taken as
// they answer, given the next free address (past the tree's detectors and
// one that answers outside the tree) and the next tag, written with the
// template's settings once, with one record per operation and no box,
// found again at their new address and checked; a bus of 32 goes in a row
// without a click; two detectors answering at the factory address at once
// are said and nothing is written. The probes' verdicts and the free
// address as tables of their own.

#include "FactoryDevice.h"
#include "JournalFixture.h"

#include "config/Configuration.h"
#include "journal/Operation.h"
#include "sim/SimDetector.h"
#include "work/CommissionProbe.h"
#include "work/Commissioning.h"

#include <algorithm>
#include <iostream>

namespace zor::test {
namespace {

TEST(CommissionProbe, OneDetectorOnlyWhenEveryProbeHeardTheSameSerialCleanly)
{
    const work::ProbeHeard one { 9400011, 0, 0 };
    const work::ProbeHeard none {};
    const struct {
        const char* name;
        std::vector<work::ProbeHeard> probes;
        work::AtAddress what;
        int32_t serial;
    } cases[] {
        { "nobody", { none, none, none }, work::AtAddress::Nobody, 0 },
        { "one, every time", { one, one, one }, work::AtAddress::One, 9400011 },
        { "one, once", { none, one, none }, work::AtAddress::One, 9400011 },
        { "two serials", { one, { 9400012, 0, 0 }, one }, work::AtAddress::Several, 0 },
        { "garbled answers", { { std::nullopt, 9, 0 }, none, none }, work::AtAddress::Several, 0 },
        { "an answer and a stray frame", { one, { 9400011, 0, 1 }, one }, work::AtAddress::Several, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const work::AddressFinding f = work::JudgeProbes(c.probes);
        EXPECT_EQ(f.what, c.what);
        EXPECT_EQ(f.serial, c.serial);
    }
}

TEST(CommissionProbe, TheNextFreeAddressSkipsTheTreeTheFactoryAndTheTaken)
{
    DeviceTable devices;
    devices.create(2, ModelZor11, 9400002);
    devices.create(3, ModelZor11, 9400003);
    EXPECT_EQ(work::NextFreeAddress(devices, 1, 1, {}), 4);
    EXPECT_EQ(work::NextFreeAddress(devices, 4, 1, {}), 1);
    EXPECT_EQ(work::NextFreeAddress(devices, 1, 1, { 4, 5 }), 6);
    for (int a = 1; a < DeviceTable::Size; ++a)
        if (!devices.at(a))
            devices.create(a, ModelZor11, 9400000 + a);
    EXPECT_EQ(work::NextFreeAddress(devices, 1, 1, {}), std::nullopt);
    EXPECT_EQ(work::Commissioning::FollowingTag("Котельная 9"), "Котельная 10");
    EXPECT_EQ(work::Commissioning::FollowingTag("Цех"), "Цех");
    EXPECT_EQ(work::Commissioning::FollowingTag(""), "");
}

class CommissioningTest : public JournalFixture {
protected:
    static constexpr uint8_t kFactory = 1;
    static constexpr const char* kTechnician = "Петров П.П.";

    void SetUp() override
    {
        JournalFixture::SetUp();
        bus.setCollisions(true);
        MakeForm();
        form->Journal().Attach(store.get(), &clock);
    }
    // A tree of 2 and 3 found by a search; 4 answers but is not in it.
    void BusWithTree()
    {
        bus.add(SimModel::Zor11, 2).serial(9400002);
        bus.add(SimModel::Zor11, 3).serial(9400003);
        form->Journal().Settings.technician = kTechnician;
        SearchUpTo(3);
        bus.add(SimModel::Zor11, 4).serial(9400004);
        sent.clear();
    }
    void Begin(work::Commissioning::Next next = {}) { c().Begin(kFactory, Template(), std::move(next)); }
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
    work::Commissioning& c() { return form->Commission(); }
    // Runs until the list has n rows or the flow has stopped.
    void RunUntilRows(size_t n, uint64_t boundMs = 60000)
    {
        loop.advanceUntil(
            [&] { return c().Rows().size() >= n || c().State() == work::Commissioning::Phase::Idle; }, boundMs);
    }
    // Runs until the flow has stopped.
    void RunUntilStopped()
    {
        loop.advanceUntil([this] { return c().State() == work::Commissioning::Phase::Idle; }, 60000);
    }
    // The write chains that went out: each opens the permission once.
    size_t ChainsTo(uint8_t address) const
    {
        const Frame open = Write6(address, RegState, WritePermissionOpen);
        return static_cast<size_t>(std::count(sent.begin(), sent.end(), open));
    }
    std::vector<journal::JournalRecord> RecordsOf(int32_t serial) const
    {
        std::vector<journal::JournalRecord> out;
        for (const journal::JournalRecord& r : Records())
            if (r.serial == serial)
                out.push_back(r);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return out;
    }
    // One chain of the template to the factory address and one of the
    // address, each with its record, finished and with the technician.
    void ExpectOneWriteOfEach(int32_t serial)
    {
        const auto records = RecordsOf(serial);
        ASSERT_EQ(records.size(), 2u) << "the template's write and the address's, each recorded once";
        EXPECT_EQ(records[0].kind, static_cast<int>(journal::Operation::Commission));
        EXPECT_EQ(records[1].kind, static_cast<int>(journal::Operation::Interface));
        for (const journal::JournalRecord& r : records) {
            EXPECT_TRUE(r.success) << r.result;
            EXPECT_EQ(r.technician, kTechnician);
        }
    }
};

TEST_F(CommissioningTest, ThreeNewDetectorsOneAfterAnotherAreTakenWithoutAClick)
{
    BusWithTree();
    Begin({ 0, "Насосная 1" });
    ASSERT_TRUE(c().FindNew());
    const int32_t serials[] = { 9400011, 9400012, 9400013 };
    const uint8_t expected[] = { 5, 6, 7 };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Connected a while after the one before went in.
        loop.advance(4000);
        ASSERT_EQ(c().State(), work::Commissioning::Phase::Waiting) << c().Status();
        bus.add(SimModel::Zor11, kFactory).serial(static_cast<uint32_t>(serials[i]));
        RunUntilRows(static_cast<size_t>(i + 1));
        ASSERT_EQ(c().Rows().size(), static_cast<size_t>(i + 1)) << c().Status();
        const work::CommissionedRow& row = c().Rows().back();
        EXPECT_EQ(row.result, "введён") << c().Status();
        EXPECT_EQ(row.address, expected[i]) << "past the tree, the factory and 4 that answers";
        EXPECT_EQ(row.serial, serials[i]);
        EXPECT_EQ(row.model, "ZOR-11");
        EXPECT_EQ(row.gas, "CH4");
        EXPECT_EQ(row.tag, "Насосная " + std::to_string(i + 1));
        EXPECT_EQ(c().NextOne().tag, "Насосная " + std::to_string(i + 2));
        EXPECT_EQ(c().State(), work::Commissioning::Phase::Waiting) << "the next one is waited for";
        EXPECT_EQ(c().StatusTone(), work::Commissioning::Tone::Done);
        // The detector itself holds the template's settings at its new address.
        SimDetector& d = bus.detector(expected[i]);
        EXPECT_EQ(d.holding(RegLimit1), 30);
        EXPECT_EQ(d.holding(RegLimit2), 60);
        EXPECT_EQ(d.holding(RegRelays) & (Relay1 | Relay2 | RelayDiag), Relay1 | RelayDiag);
        EXPECT_FALSE(d.writePermission());
        EXPECT_EQ(bus.find(kFactory), nullptr);
        EXPECT_EQ(store->Site(serials[i]), "Насосная " + std::to_string(i + 1));
        EXPECT_EQ(ChainsTo(kFactory), static_cast<size_t>(2 * (i + 1))) << "the template's and the address's";
        ExpectOneWriteOfEach(serials[i]);
        EXPECT_NE(DeviceNode(expected[i]), nullptr) << "the tree grows as they go in";
    }
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    c().Stop();
    EXPECT_EQ(c().State(), work::Commissioning::Phase::Idle);
    const size_t frames = sent.size();
    loop.advance(10000);
    EXPECT_EQ(sent.size(), frames) << "nothing probed once stopped";
}

// A bus of 32 commissioned in a row, each connected as soon as the one
// before has gone in: one chain of each write and one record of each per
// detector, no box, and the tool's own time per detector, from the moment
// it is connected to its row, measured.
TEST_F(CommissioningTest, ABusOf32GoesInARowUnder15SecondsEach)
{
    form->Journal().Settings.technician = kTechnician;
    Begin({ 0, "Цех 1" });
    ASSERT_TRUE(c().FindNew());
    std::vector<uint64_t> took;
    for (int i = 0; i < 32; ++i) {
        const int32_t serial = 9400100 + i;
        bus.add(SimModel::Zor11, kFactory).serial(static_cast<uint32_t>(serial));
        const uint64_t plugged = loop.now();
        RunUntilRows(static_cast<size_t>(i + 1));
        ASSERT_EQ(c().Rows().size(), static_cast<size_t>(i + 1)) << i << ": " << c().Status();
        ASSERT_EQ(c().Rows().back().result, "введён") << i;
        took.push_back(loop.now() - plugged);
        EXPECT_EQ(c().Rows().back().address, i + 2);
        EXPECT_EQ(c().Rows().back().tag, "Цех " + std::to_string(i + 1));
        ExpectOneWriteOfEach(serial);
    }
    EXPECT_EQ(ChainsTo(kFactory), 64u);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    uint64_t total = 0;
    for (uint64_t ms : took) {
        total += ms;
        EXPECT_LT(ms, 15000u);
    }
    const uint64_t longest = *std::max_element(took.begin(), took.end());
    std::cout << "[ measured ] 32 detectors: " << total / 32 << " ms each on average, " << longest
              << " ms the longest, " << total / 1000 << " s in all\n";
    RecordProperty("MeanMsPerDetector", static_cast<int>(total / 32));
}

// On first use, the technician's name is asked before the template's write:
// while the question is open nothing of the flow runs; once answered, each
// write goes out once and is recorded once, with the name.
TEST_F(CommissioningTest, TheFirstUseQuestionLetsEachWriteGoOutOnceAndBeRecordedOnce)
{
    bus.add(SimModel::Zor11, kFactory).serial(9400011);
    Begin({ 0, "Насосная 1" });
    dialogs.typed = { std::string(kTechnician) };
    size_t sentWhileAsked = 0;
    dialogs.whileOpen = [&] {
        // The technician takes a few seconds over the name.
        const size_t before = sent.size();
        loop.advance(5000);
        sentWhileAsked += sent.size() - before;
    };
    ASSERT_TRUE(c().FindNew());
    RunUntilRows(1);
    dialogs.whileOpen = nullptr;
    ASSERT_EQ(c().Rows().size(), 1u) << c().Status();
    EXPECT_EQ(c().Rows()[0].result, "введён");
    EXPECT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(sentWhileAsked, 0u) << "nothing goes out while the name is asked";
    EXPECT_EQ(ChainsTo(kFactory), 2u);
    ExpectOneWriteOfEach(9400011);
    EXPECT_EQ(Records().size(), 2u);
}

// Opened before any search, the port is still closed: "Найти" opens it as
// every other command does, and the detector is found.
TEST_F(CommissioningTest, FindOpensThePortBeforeAnySearch)
{
    form->Journal().Settings.technician = kTechnician;
    ASSERT_FALSE(form->Line().Link().Connected());
    bus.add(SimModel::Zor11, kFactory).serial(9400011);
    Begin({});
    ASSERT_TRUE(c().FindNew());
    EXPECT_TRUE(form->Line().Link().Connected());
    RunUntilRows(1);
    ASSERT_EQ(c().Rows().size(), 1u) << c().Status();
    EXPECT_EQ(c().Rows()[0].result, "введён");
    EXPECT_EQ(c().Rows()[0].address, 2);
    EXPECT_GT(form->Line().Exchange().TxCount(), 0);
}

TEST_F(CommissioningTest, TwoDetectorsAtTheFactoryAddressAreSaidAndNothingIsWritten)
{
    BusWithTree();
    bus.add(SimModel::Zor11, kFactory).serial(9400011);
    bus.add(SimModel::Zor11, kFactory).serial(9400012);
    Begin({});
    ASSERT_TRUE(c().FindNew());
    RunUntilStopped();
    EXPECT_NE(c().Status().find("отвечают два прибора или более"), std::string::npos) << c().Status();
    EXPECT_EQ(c().StatusTone(), work::Commissioning::Tone::Failed);
    EXPECT_FALSE(c().Taken());
    EXPECT_TRUE(WritesSent().empty());
    // One of them disconnected: the other is taken.
    bus.detector(kFactory).silent();
    ASSERT_TRUE(c().FindNew());
    RunUntilRows(1);
    ASSERT_EQ(c().Rows().size(), 1u) << c().Status();
    EXPECT_EQ(c().Rows()[0].serial, 9400012);
}

TEST_F(CommissioningTest, NobodyAtTheFactoryAddressIsWaitedForUntilStop)
{
    BusWithTree();
    Begin({});
    ASSERT_TRUE(c().FindNew());
    loop.advance(20000);
    EXPECT_EQ(c().State(), work::Commissioning::Phase::Waiting);
    EXPECT_NE(c().Status().find("Ожидание нового прибора по адресу 1"), std::string::npos) << c().Status();
    EXPECT_TRUE(WritesSent().empty());
    c().Stop();
    EXPECT_EQ(c().State(), work::Commissioning::Phase::Idle);
}

// "Стоп" while a detector is being written finishes it first: it is not
// left halfway at the factory address.
TEST_F(CommissioningTest, StopDuringADetectorsTurnFinishesItFirst)
{
    BusWithTree();
    Begin({});
    ASSERT_TRUE(c().FindNew());
    bus.add(SimModel::Zor11, kFactory).serial(9400011);
    loop.advanceUntil([this] { return c().State() == work::Commissioning::Phase::WritingParams; }, 30000);
    ASSERT_TRUE(c().Busy()) << c().Status();
    c().Stop();
    EXPECT_TRUE(c().Stopping());
    RunUntilStopped();
    ASSERT_EQ(c().Rows().size(), 1u) << c().Status();
    EXPECT_EQ(c().Rows()[0].result, "введён");
    EXPECT_EQ(c().Rows()[0].address, 5);
    bus.add(SimModel::Zor11, kFactory).serial(9400012);
    loop.advance(10000);
    EXPECT_EQ(c().Rows().size(), 1u) << "no further detector taken";
}

TEST_F(CommissioningTest, ATemplateOfAnotherGasIsRefusedAndTheDetectorStays)
{
    BusWithTree();
    bus.add(SimModel::Zor11, kFactory).serial(9400011).gas(5);
    Begin({ 5, "Насосная" });
    ASSERT_TRUE(c().FindNew());
    RunUntilStopped();
    ASSERT_EQ(c().Rows().size(), 1u);
    EXPECT_EQ(c().Rows()[0].result.rfind("шаблон не подходит: ", 0), 0u) << c().Rows()[0].result;
    EXPECT_EQ(c().StatusTone(), work::Commissioning::Tone::Failed);
    EXPECT_TRUE(WritesSent().empty());
    EXPECT_NE(bus.find(kFactory), nullptr);
    EXPECT_EQ(DeviceNode(kFactory), nullptr) << "it leaves the tree, to be disconnected";
}

// A write the detector refuses stops its turn where it stands: refused in
// the template, it is not moved; refused at the address, it holds the
// template but answers at the factory address still. Either way it stays
// there, leaves the tree to be disconnected, the flow stops, and its row
// and the journal say what failed.
TEST_F(CommissioningTest, AFailedWriteLeavesTheDetectorAtTheFactoryAddress)
{
    BusWithTree();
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
    Begin({ 5, "Насосная" });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimDetector& d = bus.add(SimModel::Zor11, kFactory).serial(static_cast<uint32_t>(k.serial)).limits(20, 25);
        d.faults().exceptions.push_back({ 6, k.refused, 4 });
        sent.clear();
        ASSERT_TRUE(c().FindNew());
        RunUntilStopped();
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
    BusWithTree();
    SimDetector& d = bus.add(SimModel::Zor11, kFactory).serial(9400011);
    Begin({});
    ASSERT_TRUE(c().FindNew());
    loop.advanceUntil([this] { return c().State() == work::Commissioning::Phase::Reading; }, 30000);
    ASSERT_EQ(c().State(), work::Commissioning::Phase::Reading) << c().Status();
    d.silent();
    RunUntilStopped();
    ASSERT_EQ(c().Rows().size(), 1u);
    EXPECT_EQ(c().Rows()[0].result, "не прочитан");
    EXPECT_EQ(c().Rows()[0].address, kFactory);
    EXPECT_TRUE(WritesSent().empty());
    EXPECT_EQ(DeviceNode(kFactory), nullptr);
}

// A second new detector connected at the factory address once the probes
// have found the first one alone: its answers garble the first one's on
// the line, and nothing more is written at the factory address (written
// there, it would reach both).
TEST_F(CommissioningTest, ASecondDetectorConnectedAfterTheProbesStopsTheWritesAtTheFactoryAddress)
{
    BusWithTree();
    const Frame templateClosed = Write6(kFactory, RegState, WritePermissionClosed);
    const struct {
        const char* when;
        // Connected just after this request of the first one's turn.
        std::function<bool(const Frame&)> after;
        const char* result;
        bool templateWritten;
    } cases[] {
        { "while it is read", [this](const Frame&) { return c().State() == work::Commissioning::Phase::Reading; },
            "по адресу 1 отвечают несколько приборов; не записан", false },
        { "between the template and the address", [&](const Frame& f) { return f == templateClosed; },
            "по адресу 1 отвечают несколько приборов; адрес не записан", true },
    };
    Begin({ 5, "Насосная" });
    int32_t serial = 9400011;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.when);
        SimDetector& first = bus.add(SimModel::Zor11, kFactory).serial(static_cast<uint32_t>(serial));
        SimDetector* second = nullptr;
        tap.heard = [&](const Frame& f) {
            if (!second && k.after(f))
                second = &bus.add(SimModel::Zor11, kFactory).serial(static_cast<uint32_t>(serial + 1));
        };
        sent.clear();
        ASSERT_TRUE(c().FindNew());
        RunUntilStopped();
        tap.heard = nullptr;
        ASSERT_NE(second, nullptr);
        ASSERT_FALSE(c().Rows().empty()) << c().Status();
        EXPECT_EQ(c().Rows().back().result, k.result) << c().Status();
        EXPECT_EQ(c().Rows().back().address, kFactory);
        EXPECT_NE(c().Status().find("отвечают два прибора или более"), std::string::npos) << c().Status();
        const auto writes = WritesSent();
        EXPECT_EQ(writes.empty(), !k.templateWritten);
        EXPECT_FALSE(std::any_of(writes.begin(), writes.end(), [](const Frame& f) { return f[3] == RegLine; }))
            << "no address written to both";
        EXPECT_EQ(first.address(), kFactory);
        EXPECT_EQ(second->address(), kFactory);
        EXPECT_FALSE(second->writePermission());
        EXPECT_EQ(DeviceNode(kFactory), nullptr) << "it leaves the tree, to be disconnected";
        // Both disconnected.
        first.silent();
        second->silent();
        serial += 2;
    }
}

// Connected while the first one's address is being written, the second
// one garbles the echo: the first may have moved, the window cannot tell,
// and it says so rather than that the first stayed at the factory address.
TEST_F(CommissioningTest, ASecondDetectorConnectedDuringTheAddressWriteLeavesTheFirstUnaccountedForSaidSo)
{
    BusWithTree();
    Begin({ 5, "Насосная" });
    SimDetector& first = bus.add(SimModel::Zor11, kFactory).serial(9400011);
    int opens = 0;
    bool plugged = false;
    tap.heard = [&](const Frame& f) {
        if (f == Write6(kFactory, RegState, WritePermissionOpen) && ++opens == 2 && !plugged) {
            plugged = true;
            bus.add(SimModel::Zor11, kFactory).serial(9400012);
        }
    };
    ASSERT_TRUE(c().FindNew());
    RunUntilStopped();
    tap.heard = nullptr;
    ASSERT_TRUE(plugged);
    ASSERT_EQ(c().Rows().size(), 1u) << c().Status();
    EXPECT_NE(c().Rows()[0].result, "введён");
    EXPECT_NE(c().Rows()[0].result, "адрес не записан") << "it may have moved";
    EXPECT_EQ(first.address(), 5) << "the simulated first one did move";
    EXPECT_EQ(c().Status().find("Прибор оставлен по адресу 1"), std::string::npos) << c().Status();
    EXPECT_NE(c().Status().find("по адресу 1 или 5"), std::string::npos) << c().Status();
    EXPECT_NE(c().Status().find("отвечают два прибора или более"), std::string::npos) << c().Status();
}

// A detector alone that answers later than the line waits is not taken for
// two at one address: its late answers are no garbled ones.
TEST_F(CommissioningTest, ASlowDetectorAloneIsNotSaidToShareItsAddress)
{
    BusWithTree();
    Begin({ 5, "Насосная" });
    bus.add(SimModel::Zor11, kFactory).serial(9400011).faults().delayMs = 1200;
    ASSERT_TRUE(c().FindNew());
    RunUntilStopped();
    ASSERT_EQ(c().Rows().size(), 1u) << c().Status();
    EXPECT_EQ(c().Status().find("два прибора"), std::string::npos) << c().Status();
    // Whether its late answers were still taken or not, its row says where
    // it is: taken in at 5, or not moved.
    if (c().Rows()[0].result == "введён")
        EXPECT_NE(bus.find(5), nullptr) << "said taken in, not at 5";
    else
        EXPECT_EQ(bus.find(5), nullptr) << "moved, not said so";
}

} // namespace
} // namespace zor::test
