/*
 * Drives FrameAssembler through tables of cases: it takes bytes in chunks and hands back whole
 * frames that pass the CRC check. FeedSteps feeds each chunk in order and calls Clear where a step
 * is nullopt. It collects the frames each Feed returns and checks two things: kept bytes never
 * exceed kKeepLimit, and every byte fed ends up accepted, dropped or kept. The tables cover
 * joining cut frames, picking answers out of junk with exact dropped and kept counts, and the
 * result code Feed returns.
 */
#include "link/FrameAssembler.h"

#include "Frames.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace zor;

namespace {

using test::Bytes;
using test::Join;
using test::Part;
using test::WithCrc;

// One step: a chunk, or (nullopt) the owner dropping the kept bytes.
using Step = std::optional<Bytes>;

// What the steps leave: the frames accepted, in order, and the assembler.
struct Outcome {
    // Frames in the order Feed listed them, compared by value against each case's expected list.
    std::vector<Bytes> accepted;
    // Total bytes handed to Feed; the nullopt steps add nothing.
    size_t fed = 0;
    size_t acceptedBytes = 0;
};

// Takes the assembler by reference so the caller can still read Dropped and Kept after the last
// step.
Outcome FeedSteps(FrameAssembler& a, const std::vector<Step>& steps)
{
    Outcome out;
    for (const Step& step : steps) {
        if (!step) {
            a.Clear();
            continue;
        }
        out.fed += step->size();
        FrameAssembler::Frames f;
        // The frames in f are read only when Feed returns vsrOk; each is copied out of its data
        // pointer and size into a Bytes of its own.
        if (a.Feed(step->data(), static_cast<uint16_t>(step->size()), f) == TVSRTUresult::vsrOk)
            for (size_t i = 0; i < f.count; ++i) {
                out.accepted.emplace_back(f.at[i].data, f.at[i].data + f.at[i].size);
                out.acceptedBytes += f.at[i].size;
            }
        // Checked after every step, not just at the end, so the 1000-byte noise flood must be
        // trimmed within the same Feed.
        EXPECT_LE(a.Kept(), FrameAssembler::kKeepLimit);
    }
    // Every byte fed is accepted, dropped or kept.
    EXPECT_EQ(out.acceptedBytes + a.Dropped() + a.Kept(), out.fed);
    return out;
}

// A chunk is joined to kept bytes only when the kept bytes fail alone. Noise kept before a cut
// frame spoils the join ("noise joined to a cut frame" accepts nothing) unless Clear drops it
// first.
TEST(FrameAssembler, JoinsChunksThatFailAloneAndNothingElse)
{
    // A two-byte body with its CRC 0x40 0x21; ReportsTheLastCheckMade shows that 0x40 0x22 fails
    // the CRC.
    const Bytes frame = { 0x01, 0x03, 0x40, 0x21 };
    const Bytes exception = { 0x01, 0x83, 0x02, 0xC0, 0xF1 };
    const Bytes noise = { 0xFF, 0xFE };
    // 254 bytes plus the two CRC bytes make a 256-byte frame, the size the "longest frames" cases
    // use.
    const Bytes long256 = WithCrc(Bytes(254, 0x22));
    // A read answer of 9 bytes: address 5, function 3, byte count 4, four data bytes, CRC.
    const Bytes probe = WithCrc({ 0x05, 0x03, 0x04, 0x02, 0x5F, 0x00, 0x90 });
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Bytes> accepted;
    };
    const std::vector<Case> cases = {
        { "whole frame", { frame }, { frame } },
        { "cut in two", { Bytes { 0x01, 0x03 }, Bytes { 0x40, 0x21 } }, { frame } },
        { "cut in three", { Bytes { 0x01 }, Bytes { 0x83, 0x02 }, Bytes { 0xC0, 0xF1 } }, { exception } },
        { "noise, then a whole frame", { noise, frame }, { frame } },
        { "noise joined to a cut frame", { noise, Bytes { 0x01, 0x03 }, Bytes { 0x40, 0x21 } }, {} },
        { "noise dropped before a cut frame", { noise, std::nullopt, Bytes { 0x01, 0x03 }, Bytes { 0x40, 0x21 } },
            { frame } },
        { "an accepted frame leaves nothing behind", { frame, Bytes { 0x01, 0x83 }, Bytes { 0x02, 0xC0, 0xF1 } },
            { frame, exception } },
        { "two frames in one chunk", { Join({ frame, frame }) }, { frame, frame } },
        { "three frames in one chunk, in order", { Join({ probe, exception, frame }) }, { probe, exception, frame } },
        { "the tail of a cut frame with the next frame",
            { Bytes(probe.begin(), probe.begin() + 3), Join({ Bytes(probe.begin() + 3, probe.end()), frame }) },
            { probe, frame } },
        // The probe is found as an answer amid junk; the 4-byte frame is no
        // answer's length and stays kept with the noise after it.
        { "frames followed by noise: the answer is taken", { Join({ probe, frame, noise }) }, { probe } },
        { "two of the longest frames in one chunk", { Join({ long256, long256 }) }, { long256, long256 } },
        { "a long frame is accepted whole", { WithCrc(Bytes(298, 0x11)) }, { WithCrc(Bytes(298, 0x11)) } },
        { "a flood of noise is held to the limit", { Bytes(1000, 0x00), frame }, { frame } },
        { "a 256-byte frame cut in two",
            { Bytes(long256.begin(), long256.begin() + 100), Bytes(long256.begin() + 100, long256.end()) },
            { long256 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh assembler per case, so nothing kept or counted in one case leaks into the next.
        FrameAssembler a;
        EXPECT_EQ(FeedSteps(a, c.steps).accepted, c.accepted);
    }
}

// Worked example for "junk after, given up": 12 bytes fed, 9 accepted and 3 kept. Clear then
// leaves Kept 0, and since the conservation check in FeedSteps still holds, those 3 bytes must
// show up in Dropped.
TEST(FrameAssembler, FindsAnswersAmidJunkAndCountsTheJunk)
{
    const Bytes junk = { 0xFF, 0x00, 0x5A };
    // 9 bytes with CRC: byte count 4 matches the four data bytes that follow.
    const Bytes read = WithCrc({ 0x11, 0x03, 0x04, 0x02, 0x5F, 0x00, 0x90 });
    const Bytes write = WithCrc({ 0x11, 0x06, 0x00, 0x01, 0x00, 0x80 });
    const Bytes exception = { 0x01, 0x83, 0x02, 0xC0, 0xF1 };
    // With the first two bytes of the read answer these make an exception
    // frame with a good CRC: a false short frame.
    const Bytes falseStart = { 0x04, 0x83, 0x47 };
    // Makes sure the premise holds: the 3 junk bytes plus 0x11 0x03 really do pass Check as a
    // 5-byte frame. The case can then show the read is still accepted and only the 3 junk bytes
    // are dropped.
    ASSERT_EQ(FrameAssembler::Check(Join({ falseStart, Part(read, 0, 2) }).data(), 5), TVSRTUresult::vsrOk);
    // 7 bytes with CRC; behind 3 junk bytes nothing is found, so all 10 stay kept.
    const Bytes custom = WithCrc({ 0x01, 0x41, 0x03, 0x00, 0x0A });
    const Bytes noAnswerLength = { 0x01, 0x03, 0x40, 0x21 };
    // Claims 4 data bytes but carries 2, so 7 bytes plus 3 junk give the expected 10 kept.
    const Bytes countTooHigh = WithCrc({ 0x11, 0x03, 0x04, 0x02, 0x5F });
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Bytes> accepted;
        // Dropped and Kept are the assembler's totals after all steps, not per step.
        uint64_t dropped;
        size_t kept;
    };
    const std::vector<Case> cases = {
        { "junk before", { Join({ junk, read }) }, { read }, 3, 0 },
        { "junk after: kept, in case an answer starts there", { Join({ read, junk }) }, { read }, 0, 3 },
        { "junk after, given up", { Join({ read, junk }), std::nullopt }, { read }, 3, 0 },
        { "junk on both sides", { Join({ junk, read, junk }) }, { read }, 3, 3 },
        { "junk between two answers", { Join({ read, junk, exception }) }, { read, exception }, 3, 0 },
        { "junk before answers back to back", { Join({ junk, read, write }) }, { read, write }, 3, 0 },
        { "an exception amid junk", { Join({ junk, exception, junk }) }, { exception }, 3, 3 },
        { "junk that makes a false short frame", { Join({ falseStart, read }) }, { read }, 3, 0 },
        { "a cut answer with junk before it", { Join({ junk, Part(read, 0, 4) }), Part(read, 4, 9) }, { read }, 3, 0 },
        { "a cut answer with junk on both sides",
            { Join({ junk, Part(read, 0, 4) }), Join({ Part(read, 4, 9), junk }) }, { read }, 3, 3 },
        { "an answer and the start of the next, cut by the tick",
            { Join({ read, Part(write, 0, 3) }), Part(write, 3, 8) }, { read, write }, 0, 0 },
        { "junk kept after an answer goes beside the next", { Join({ read, junk }), write }, { read, write }, 3, 0 },
        { "junk kept after an answer, then a cut answer",
            { Join({ read, junk }), Part(write, 0, 3), Part(write, 3, 8) }, { read, write }, 3, 0 },
        { "junk in a tick of its own, then an answer", { junk, read }, { read }, 3, 0 },
        { "junk alone", { junk }, {}, 0, 3 },
        { "a custom function's frame is not found amid junk", { Join({ junk, custom }) }, {}, 0, 10 },
        { "nor a frame of no answer's length", { Join({ junk, noAnswerLength }) }, {}, 0, 7 },
        { "nor a read whose byte count its length belies", { Join({ junk, countTooHigh }) }, {}, 0, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameAssembler a;
        EXPECT_EQ(FeedSteps(a, c.steps).accepted, c.accepted);
        EXPECT_EQ(a.Dropped(), c.dropped);
        EXPECT_EQ(a.Kept(), c.kept);
    }
}

// Feed returns the result of its last check, counting kept bytes joined to the chunk. Three bytes
// are too short (vsrErrorSize), four with a wrong CRC give vsrErrorCRC, and the same split frame
// joined with the right CRC gives vsrOk.
TEST(FrameAssembler, ReportsTheLastCheckMade)
{
    struct Case {
        Bytes kept;
        Bytes chunk;
        TVSRTUresult result;
    };
    const Case cases[] = {
        { {}, { 0x01, 0x03, 0x40 }, TVSRTUresult::vsrErrorSize },
        { {}, { 0x01, 0x03, 0x40, 0x22 }, TVSRTUresult::vsrErrorCRC },
        { { 0x01 }, { 0x03 }, TVSRTUresult::vsrErrorSize },
        { { 0x01, 0x03 }, { 0x40, 0x22 }, TVSRTUresult::vsrErrorCRC },
        { { 0x01, 0x03 }, { 0x40, 0x21 }, TVSRTUresult::vsrOk },
    };
    for (const Case& c : cases) {
        FrameAssembler a;
        FrameAssembler::Frames f;
        // The first Feed only leaves bytes kept; its result is not checked.
        if (!c.kept.empty())
            a.Feed(c.kept.data(), static_cast<uint16_t>(c.kept.size()), f);
        EXPECT_EQ(a.Feed(c.chunk.data(), static_cast<uint16_t>(c.chunk.size()), f), c.result);
    }
}

} // namespace
