// Fault injection: what a detector with each fault puts on the line, and when.

#include "SimHarness.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace zor::test {
namespace {

// One chunk the bus put on the line: the virtual time in ms it went out and its bytes as hex; the
// defaulted == lets EXPECT_EQ compare whole lists of pieces.
struct Piece {
    uint64_t at;
    std::string bytes;
    bool operator==(const Piece&) const = default;
};

// Lets gtest print a Piece in a failure message as "time ms: bytes" rather than as raw memory.
void PrintTo(const Piece& p, std::ostream* os)
{
    *os << p.at << " ms: " << p.bytes;
}

// A named fault applied to a fresh detector, the request without its CRC (withCrc adds it), and
// the pieces the line must then carry, in order.
struct FaultCase {
    const char* name;
    std::function<void(SimDetector&)> fault;
    const char* request;
    std::vector<Piece> expected;
};

TEST(SimFaults, EachFaultShowsOnTheLine)
{
    // The answer to a read of registers 6 and 7 with its CRC appended, 9 bytes: address, function,
    // count 4, four data bytes and two CRC bytes.
    const std::string id = withCrc("01 03 04 6F 25 00 8F");
    // Bytes from..to of the identification answer.
    const auto part = [&](size_t from, size_t to) {
        // Rebuilt on each call; part(0, 4) and part(4, 9) together give back all 9 bytes of id.
        const std::vector<uint8_t> b = bytesOf(id);
        return hexOf({ b.begin() + from, b.begin() + to });
    };
    // Without faults the answer goes out at 5 ms, the turnaround. A delay adds to it (1200 gives
    // 1205), and a split sends the first 4 bytes at 5 and the rest 600 ms later. The cases show an
    // exception rule on a register that lies in the read's range (7 in 6..7), and a wrong count
    // dropping one register: count 4 becomes 2 and 2 becomes 0, with the data cut to match.
    const FaultCase cases[] = {
        { "none", [](SimDetector&) {}, "01 03 00 06 00 02", { { 5, id } } },
        { "turnaround", [](SimDetector& d) { d.turnaround(40); }, "01 03 00 06 00 02", { { 40, id } } },
        { "delay", [](SimDetector& d) { d.delayAnswer(1200); }, "01 03 00 06 00 02", { { 1205, id } } },
        { "silent", [](SimDetector& d) { d.silent(); }, "01 03 00 06 00 02", {} },
        { "split", [](SimDetector& d) { d.splitAnswer(600); }, "01 03 00 06 00 02",
            { { 5, part(0, 4) }, { 605, part(4, 9) } } },
        { "exception on a register read", [](SimDetector& d) { d.exceptionOn(7, 2); }, "01 03 00 06 00 02",
            { { 5, withCrc("01 83 02") } } },
        { "exception on another register", [](SimDetector& d) { d.exceptionOn(9, 2); }, "01 03 00 06 00 02",
            { { 5, id } } },
        { "exception on a register written", [](SimDetector& d) { d.exceptionOn(1, 6); }, "01 06 00 01 00 80",
            { { 5, withCrc("01 86 06") } } },
        { "exception on a function", [](SimDetector& d) { d.exceptionOnFunction(4, 4); }, "01 04 01 05 00 01",
            { { 5, withCrc("01 84 04") } } },
        { "exception on another function", [](SimDetector& d) { d.exceptionOnFunction(4, 4); }, "01 03 00 06 00 02",
            { { 5, id } } },
        { "a delay range of one time", [](SimDetector& d) { d.delayAnswer(1200, 1200); }, "01 03 00 06 00 02",
            { { 1205, id } } },
        { "another address", [](SimDetector& d) { d.answerFrom(7); }, "01 03 00 06 00 02",
            { { 5, withCrc("07 03 04 6F 25 00 8F") } } },
        { "another address on an exception", [](SimDetector& d) { d.answerFrom(0).exceptionOnFunction(3, 2); },
            "01 03 00 06 00 02", { { 5, withCrc("00 83 02") } } },
        { "another address on a write", [](SimDetector& d) { d.answerFrom(247); }, "01 06 00 01 00 80",
            { { 5, withCrc("F7 06 00 01 00 80") } } },
        { "wrong count", [](SimDetector& d) { d.wrongCount(); }, "01 03 00 06 00 02",
            { { 5, withCrc("01 03 02 6F 25") } } },
        { "wrong count of an input read", [](SimDetector& d) { d.wrongCount(); }, "01 04 01 05 00 01",
            { { 5, withCrc("01 04 00") } } },
        { "wrong count leaves a write alone", [](SimDetector& d) { d.wrongCount(); }, "01 06 00 01 00 80",
            { { 5, withCrc("01 06 00 01 00 80") } } },
        { "wrong count leaves an exception alone", [](SimDetector& d) { d.wrongCount().exceptionOn(7, 2); },
            "01 03 00 06 00 02", { { 5, withCrc("01 83 02") } } },
        { "another address and wrong count", [](SimDetector& d) { d.answerFrom(2).wrongCount(); }, "01 03 00 06 00 02",
            { { 5, withCrc("02 03 02 6F 25") } } },
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness per case, so no fault, timer or sent piece carries over to the next.
        SimHarness h;
        SimDetector& d = h.bus.add(SimModel::Zor11, 1);
        c.fault(d);
        // The request is heard at time 0, so each piece's time is its time after the request.
        h.hearRaw(withCrc(c.request));
        // 2000 ms covers the latest expected piece, the delayed answer at 1205 ms.
        h.loop.advance(2000);
        std::vector<Piece> pieces;
        for (const auto& s : h.sent)
            pieces.push_back({ s.at, hexOf(s.bytes) });
        EXPECT_EQ(pieces, c.expected);
    }
}

// The answer's delays, in the order of the requests, with the given seed.
std::vector<uint64_t> jitteredDelays(uint64_t seed, uint32_t minMs, uint32_t maxMs, int answers)
{
    SimHarness h;
    h.bus.add(SimModel::Zor11, 1).seed(seed).delayAnswer(minMs, maxMs);
    std::vector<uint64_t> delays;
    for (int i = 0; i < answers; ++i) {
        // The loop's time when this request is heard; the delay is measured from it.
        const uint64_t asked = h.loop.now();
        const size_t before = h.sent.size();
        h.hearRaw(withCrc("01 03 00 06 00 02"));
        // Waiting maxMs + 100 ms covers the longest delay plus the 5 ms turnaround, so each answer
        // is out before the next request.
        h.loop.advance(maxMs + 100);
        // Anything but exactly one new piece returns an empty list, so the caller's size check
        // fails rather than comparing delays that don't line up.
        if (h.sent.size() != before + 1)
            return {};
        delays.push_back(h.sent.back().at - asked);
    }
    return delays;
}

TEST(SimFaults, ADelayRangeDrawsEachAnswersDelayReproducibly)
{
    const std::vector<uint64_t> delays = jitteredDelays(7, 700, 950, 60);
    ASSERT_EQ(delays.size(), 60u);
    // The turnaround of 5 ms comes on top.
    for (uint64_t d : delays) {
        EXPECT_GE(d, 705u);
        EXPECT_LE(d, 955u);
    }
    // With 60 draws over 700..950, the smallest delay should land within 25 ms of the 705 floor
    // and the largest within 30 ms of the 955 ceiling, so the draws span the whole range.
    EXPECT_LT(*std::min_element(delays.begin(), delays.end()), 730u);
    EXPECT_GT(*std::max_element(delays.begin(), delays.end()), 925u);
    // More than 40 distinct values among 60 show that each answer draws its own delay.
    EXPECT_GT(std::set<uint64_t>(delays.begin(), delays.end()).size(), 40u);
    // The same seed must give the same sequence, and another seed a different one.
    EXPECT_EQ(jitteredDelays(7, 700, 950, 60), delays);
    EXPECT_NE(jitteredDelays(8, 700, 950, 60), delays);
}

TEST(SimFaults, JunkFollowsEachAnswerOneCharacterAfterIt)
{
    // The identification answer is 9 bytes; junk starts once it and one more
    // character have gone by, in whole milliseconds.
    struct Case {
        const char* name;
        std::function<void(SimDetector&)> setup;
        uint64_t answerEnds; // when the answer's last piece goes out
        uint64_t junkAt;
    };
    // Each junkAt is answerEnds plus the time the case names, rounded up to whole ms: 5 + 5.7
    // gives 11, 5 + 10.4 gives 16, 605 + 3.4 gives 609, and 305 + 5.7 gives 311.
    const Case cases[] = {
        // 10 characters of 11 bits at 19200 baud: 5.7 ms.
        { "19200 8E1", [](SimDetector&) {}, 5, 11 },
        // 10 characters of 10 bits at 9600 baud: 10.4 ms.
        { "9600 8N1", [](SimDetector& d) { d.line(9600, ParityKind::None); }, 5, 16 },
        // After the second half of a split answer, 5 bytes and one: 3.4 ms.
        { "split", [](SimDetector& d) { d.splitAnswer(600); }, 605, 609 },
        { "late", [](SimDetector& d) { d.delayAnswer(300); }, 305, 311 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHarness h;
        SimDetector& d = h.bus.add(SimModel::Zor11, 1).junkAfterAnswer(4);
        c.setup(d);
        // The request is heard at the detector's own settings, so it is understood even after a
        // case has moved the detector to 9600 8N1.
        h.hearRaw(withCrc("01 03 00 06 00 02"), { d.line(), false });
        h.loop.advance(2000);
        ASSERT_GE(h.sent.size(), 2u);
        // The junk is the last piece and the answer's last piece the one before it; a split
        // answer's first half comes earlier still.
        const SimHarness::Sent& junk = h.sent.back();
        EXPECT_EQ(h.sent[h.sent.size() - 2].at, c.answerEnds);
        EXPECT_EQ(junk.at, c.junkAt);
        EXPECT_EQ(junk.bytes.size(), 4u);
        // The junk goes out at the detector's own baud rate.
        EXPECT_EQ(junk.line.baud, d.line().baud);
    }
}

// The junk after each of a number of answers, with the given seed.
std::vector<std::string> junkSeen(uint64_t seed, int answers)
{
    SimHarness h;
    h.bus.add(SimModel::Zor11, 1).seed(seed).junkAfterAnswer(3);
    std::vector<std::string> junk;
    for (int i = 0; i < answers; ++i) {
        // Clearing first makes sent[1] this answer's junk, not a piece from an earlier answer.
        h.sent.clear();
        h.hearRaw(withCrc("01 03 00 06 00 02"));
        // 100 ms is enough for the answer at 5 ms and the junk a character later.
        h.loop.advance(100);
        // Only an answer followed by exactly one junk piece counts; otherwise the list comes up
        // short and the caller's size check fails.
        if (h.sent.size() == 2)
            junk.push_back(hexOf(h.sent[1].bytes));
    }
    return junk;
}

TEST(SimFaults, JunkIsDrawnAnewForEachAnswerFromTheSeed)
{
    const std::vector<std::string> junk = junkSeen(1, 8);
    ASSERT_EQ(junk.size(), 8u);
    // At least 7 distinct junk strings among 8 show the junk is drawn again for each answer.
    EXPECT_GT(std::set<std::string>(junk.begin(), junk.end()).size(), 6u);
    EXPECT_EQ(junkSeen(1, 8), junk);
    EXPECT_NE(junkSeen(2, 8), junk);
}

TEST(SimFaults, AnEchoLineReturnsEveryRequestBeforeAnyAnswer)
{
    // Odd parity, unlike the 8E1 the detector listens at.
    const HeardLine odd { lineOf(19200, ParityKind::Odd), false };
    struct Case {
        const char* name;
        bool echo;
        const char* request;
        HeardLine heard;
        std::vector<Piece> expected;
    };
    const std::string read = withCrc("01 03 00 06 00 02");
    // The echo goes out at 0 ms, before the answer's 5 ms turnaround. A broadcast (address 0) and
    // a request to an absent address get the echo alone.
    const Case cases[] = {
        { "an answered request", true, "01 03 00 06 00 02", kBusLine,
            { { 0, read }, { 5, withCrc("01 03 04 6F 25 00 8F") } } },
        { "no echo", false, "01 03 00 06 00 02", kBusLine, { { 5, withCrc("01 03 04 6F 25 00 8F") } } },
        { "a request nobody answers", true, "09 03 00 06 00 02", kBusLine, { { 0, withCrc("09 03 00 06 00 02") } } },
        { "a broadcast", true, "00 06 00 02 00 00", kBusLine, { { 0, withCrc("00 06 00 02 00 00") } } },
        // The detectors do not understand it; the master's adapter does.
        { "other line settings", true, "01 03 00 06 00 02", odd, { { 0, read } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHarness h;
        h.bus.add(SimModel::Zor11, 1);
        h.bus.setEcho(c.echo);
        h.hearRaw(withCrc(c.request), c.heard);
        h.loop.advance(1000);
        std::vector<Piece> pieces;
        for (const auto& s : h.sent)
            pieces.push_back({ s.at, hexOf(s.bytes) });
        EXPECT_EQ(pieces, c.expected);
        // The echo must keep the heard parity; the odd case shows it is not converted to the
        // detector's settings.
        if (c.echo) {
            ASSERT_FALSE(h.sent.empty());
            EXPECT_EQ(h.sent[0].line.parity, c.heard.settings.parity) << "the echo keeps the master's settings";
        }
    }
}

TEST(SimFaults, ABadCrcKeepsTheDataAndBreaksTheCheck)
{
    SimHarness h;
    h.bus.add(SimModel::Zor11, 1).badCrc();
    // ask renders an answer whose check fails as "BAD CRC"; the bytes are checked below.
    EXPECT_EQ(h.ask("01 03 00 06 00 02"), "BAD CRC");
    ASSERT_EQ(h.sent.size(), 1u);
    const std::vector<uint8_t>& answer = h.sent[0].bytes;
    // Everything but the last two bytes, the CRC, is the normal identification answer.
    EXPECT_EQ(hexOf({ answer.begin(), answer.end() - 2 }), "01 03 04 6F 25 00 8F");
}

TEST(SimFaults, TwoDetectorsAtOneAddressCollideWhenCollisionsAreOn)
{
    // The serial numbers' low words are 6EC1 and 6EC2 in register 6 and their high word 008F in
    // register 7: 9400001 is 0x008F6EC1.
    const struct {
        const char* name;
        bool collisions;
        uint32_t secondSerial;
        size_t pieces;
        const char* answer;
    } cases[] {
        // Both answers go out at once: one piece, the AND of the two.
        { "colliding", true, 9400002, 1, "BAD CRC" },
        // Without collisions the answers follow each other whole.
        { "whole, one after the other", false, 9400002, 2, "BAD CRC" },
        // A detector alone at its address is not touched.
        { "alone", true, 0, 1, "01 03 04 6E C1 00 8F" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimHarness h;
        h.bus.setCollisions(c.collisions);
        // Both detectors at address 1 differ only in serial, so a collided answer differs from
        // either.
        h.bus.add(SimModel::Zor11, 1).serial(9400001);
        if (c.secondSerial)
            h.bus.add(SimModel::Zor11, 1).serial(c.secondSerial);
        // A third detector at address 2 shows that collisions touch only the shared address.
        h.bus.add(SimModel::Zor11, 2).serial(9400003);
        EXPECT_EQ(h.ask("01 03 00 06 00 02"), c.answer);
        EXPECT_EQ(h.sent.size(), c.pieces);
        // A colliding answer is the byte-wise AND of the two: C1 & C2 gives C0, and the CRC no
        // longer fits.
        if (c.collisions && c.secondSerial) {
            const std::vector<uint8_t> one = bytesOf(withCrc("01 03 04 6E C1 00 8F"));
            const std::vector<uint8_t> two = bytesOf(withCrc("01 03 04 6E C2 00 8F"));
            for (size_t i = 0; i < one.size(); ++i)
                EXPECT_EQ(h.sent[0].bytes.at(i), one[i] & two[i]) << i;
        }
        // The detector alone at address 2 still answers whole.
        EXPECT_EQ(h.ask("02 03 00 06 00 02"), "02 03 04 6E C3 00 8F");
    }
}

TEST(SimFaults, AnExceptionRuleServesNothing)
{
    SimHarness h;
    // The rule answers a write to register 1 with exception code 4.
    h.bus.add(SimModel::Zor11, 1).exceptionOn(1, 4);
    EXPECT_EQ(h.ask("01 06 00 01 00 80"), "01 86 04");
    // The write is not carried out: write permission stays off after the exception.
    EXPECT_FALSE(h.bus.detector(1).writePermission());
}

} // namespace
} // namespace zor::test
