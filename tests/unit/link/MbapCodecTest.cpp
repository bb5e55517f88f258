// RTU requests into MBAP requests and MBAP answers back into RTU frames, as
// a table of exchanges: what the master writes, what goes over TCP, what the
// gateway sends in which segments, and what the master then reads.

#include "link/MbapCodec.h"

#include "Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zor;

namespace {

using test::Bytes;
using test::Join;
using test::Part;
// An RTU frame: the bytes and their CRC.
constexpr auto Rtu = test::WithCrc;

// One request as the master writes it (in one or more writes), then what
// comes back, segment by segment, before the next request.
struct RequestStep {
    // Each write goes to fromMaster separately, so a request may arrive in parts.
    std::vector<Bytes> writes;
    // Segments go to fromServer one by one, in order, after all of this step's writes.
    std::vector<Bytes> segments;
};

struct Exchange {
    const char* name;
    std::vector<RequestStep> steps;
    // Appended to by fromMaster across all steps.
    Bytes sent; // everything that went over TCP
    // Appended to by fromServer across all steps; empty where every answer is dropped.
    Bytes read; // everything the master gets
};

// Unit 5, function 3, start 0, count 2, plus CRC: 8 bytes.
const Bytes kReadRequest = Rtu({ 0x05, 0x03, 0x00, 0x00, 0x00, 0x02 });
// MBAP header of transaction id 1, protocol 0 and length 6 (unit id plus the 5 PDU bytes), then
// the request without its CRC.
const Bytes kReadMbap = { 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x05, 0x03, 0x00, 0x00, 0x00, 0x02 };
// Length 7 counts the unit id, function, byte count and four data bytes; the RTU form below drops
// the header and adds a CRC.
const Bytes kReadAnswer = { 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x05, 0x03, 0x04, 0x12, 0x34, 0x00, 0x07 };
const Bytes kReadRtu = Rtu({ 0x05, 0x03, 0x04, 0x12, 0x34, 0x00, 0x07 });
// The echo of a single write is the request itself.
const Bytes kWriteRequest = Rtu({ 0x05, 0x06, 0x00, 0x0A, 0x01, 0xF4 });
// Transaction id 2 because in its exchange it follows the read, which took id 1.
const Bytes kWriteMbap = { 0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x05, 0x06, 0x00, 0x0A, 0x01, 0xF4 };
const Bytes kWriteEcho = kWriteMbap;

// Function 0x10, two registers, byte count 4. Split after 6 bytes, it still goes out as one MBAP
// request of length 0x0B: unit id plus 10 PDU bytes.
const Bytes kBlockWrite = Rtu({ 0x07, 0x10, 0x00, 0x40, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02 });

// Notable rows: in "a late answer…", the read answer (id 1) arrives beside the write echo (id 2)
// and only the echo reaches the master. A request with a bad CRC sends nothing, and its answer is
// dropped too.
const Exchange kExchanges[] = {
    { "read", { { { kReadRequest }, { kReadAnswer } } }, kReadMbap, kReadRtu },
    { "input register read",
        { { { Rtu({ 0x01, 0x04, 0x01, 0x05, 0x00, 0x01 }) },
            { { 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x00, 0x18 } } } },
        { 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x01, 0x05, 0x00, 0x01 },
        Rtu({ 0x01, 0x04, 0x02, 0x00, 0x18 }) },
    { "single write and its echo, after a read",
        { { { kReadRequest }, { kReadAnswer } }, { { kWriteRequest }, { kWriteEcho } } },
        Join({ kReadMbap, kWriteMbap }), Join({ kReadRtu, kWriteRequest }) },
    { "multiple write written in two parts",
        { { { Part(kBlockWrite, 0, 6), Part(kBlockWrite, 6, kBlockWrite.size()) },
            { { 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x07, 0x10, 0x00, 0x40, 0x00, 0x02 } } } },
        { 0x00, 0x01, 0x00, 0x00, 0x00, 0x0B, 0x07, 0x10, 0x00, 0x40, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02 },
        Rtu({ 0x07, 0x10, 0x00, 0x40, 0x00, 0x02 }) },
    { "exception", { { { kReadRequest }, { { 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x05, 0x83, 0x02 } } } }, kReadMbap,
        Rtu({ 0x05, 0x83, 0x02 }) },
    { "the gateway's own word that the line gave no answer (0x0B) is silence, as on the line",
        { { { kReadRequest }, { { 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x05, 0x83, 0x0B } } } }, kReadMbap, {} },
    { "no path through the gateway (0x0A) is silence too",
        { { { kReadRequest }, { { 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x05, 0x83, 0x0A } } } }, kReadMbap, {} },
    { "broadcast: unit id 0, and an answer all the same is dropped",
        { { { Rtu({ 0x00, 0x06, 0x00, 0x00, 0x00, 0x09 }) },
            { { 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x06, 0x00, 0x00, 0x00, 0x09 } } } },
        { 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x06, 0x00, 0x00, 0x00, 0x09 }, {} },
    { "mismatched transaction id dropped, the matching one kept",
        { { { kReadRequest },
            { { 0x00, 0x09, 0x00, 0x00, 0x00, 0x07, 0x05, 0x03, 0x04, 0xDE, 0xAD, 0xBE, 0xEF }, kReadAnswer } } },
        kReadMbap, kReadRtu },
    { "answer cut into segments, the header too",
        { { { kReadRequest },
            { { 0x00, 0x01, 0x00 }, { 0x00, 0x00, 0x07, 0x05, 0x03 }, { 0x04, 0x12 }, { 0x34, 0x00, 0x07 } } } },
        kReadMbap, kReadRtu },
    { "a late answer and the awaited one in one segment",
        { { { kReadRequest }, {} }, { { kWriteRequest }, { Join({ kReadAnswer, kWriteEcho }) } } },
        Join({ kReadMbap, kWriteMbap }), kWriteRequest },
    { "a second answer to the same transaction dropped",
        { { { kReadRequest }, { Join({ kReadAnswer, kReadAnswer }) } } }, kReadMbap, kReadRtu },
    { "a request with a bad CRC is not sent",
        { { { { 0x05, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00 } }, { kReadAnswer } } }, {}, {} },
    { "out of step (protocol not 0): dropped, the stream picks up at the next answer",
        { { { kReadRequest }, { { 0x00, 0x01, 0x00, 0x05, 0x00, 0x07, 0x05, 0x03, 0x04 } } },
            { { kWriteRequest }, { kWriteEcho } } },
        Join({ kReadMbap, kWriteMbap }), kWriteRequest },
    { "a function not known by its layout ends where its CRC closes it",
        { { { Rtu({ 0x05, 0x11 }) }, { { 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x05, 0x11, 0x01, 0xAA } } } },
        { 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x05, 0x11 }, Rtu({ 0x05, 0x11, 0x01, 0xAA }) },
};

TEST(MbapCodec, ConvertsEachExchange)
{
    for (const Exchange& e : kExchanges) {
        SCOPED_TRACE(e.name);
        // A fresh codec per exchange, so transaction ids start again at 1 as the tables expect.
        MbapCodec codec;
        Bytes sent;
        Bytes read;
        // Steps run in order, so each request's answers are fed before the next request is
        // written.
        for (const RequestStep& step : e.steps) {
            for (const Bytes& part : step.writes)
                codec.fromMaster(part.data(), part.size(), sent);
            for (const Bytes& segment : step.segments)
                codec.fromServer(segment.data(), segment.size(), read);
        }
        EXPECT_EQ(sent, e.sent);
        EXPECT_EQ(read, e.read);
    }
}

// Three identical requests, each turned into a 12-byte MBAP request with its own id.
TEST(MbapCodec, EveryRequestGetsTheNextTransactionId)
{
    MbapCodec codec;
    Bytes sent;
    for (int i = 0; i < 3; ++i)
        codec.fromMaster(kReadRequest.data(), kReadRequest.size(), sent);
    ASSERT_EQ(sent.size(), 3 * kReadMbap.size());
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = i * kReadMbap.size();
        // The id is the first two bytes, high byte first; expected 1, 2, 3.
        EXPECT_EQ(sent[at] << 8 | sent[at + 1], static_cast<int>(i + 1));
    }
}

TEST(MbapCodec, ARequestLeftUnfinishedIsForgotten)
{
    MbapCodec codec;
    Bytes sent;
    // Only the first 3 bytes of the 8-byte request arrive.
    codec.fromMaster(kReadRequest.data(), 3, sent);
    codec.dropRequest();
    codec.fromMaster(kReadRequest.data(), kReadRequest.size(), sent);
    // Only the whole request goes out, as kReadMbap with id 1: the dropped part is not prepended
    // and took no transaction id.
    EXPECT_EQ(sent, kReadMbap);
}

} // namespace
