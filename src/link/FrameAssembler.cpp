#include "link/FrameAssembler.h"

#include <cstring>

namespace zor {

namespace {

constexpr size_t kMinFrame = 4;
constexpr size_t kExceptionFrame = 5; // address, function, code, CRC

// The length, CRC included, of an answer that starts with these bytes as
// its function code lays it out; 0 for a function whose answer has no
// layout known here, or when the bytes are too few to tell.
size_t AnswerLength(const uint8_t* head, size_t have)
{
    if (have < 3)
        return 0;
    const bool exception = head[1] & 0x80;
    switch (head[1] & 0x7F) {
    case 1:
    case 2:
    case 3:
    case 4:
        // Address, function, byte count, the data and CRC.
        return exception ? kExceptionFrame : 5 + size_t { head[2] };
    case 5:
    case 6:
    case 15:
    case 16:
        // Address, function, two words and CRC.
        return exception ? kExceptionFrame : 8;
    default:
        return 0;
    }
}

} // namespace

TVSRTUresult FrameAssembler::Check(const uint8_t* data, size_t size)
{
    if (size < kMinFrame)
        return TVSRTUresult::vsrErrorSize;
    // The CRC over a frame together with its own CRC bytes is zero.
    if (ModbusCRC16(data, size) != 0)
        return TVSRTUresult::vsrErrorCRC;
    return TVSRTUresult::vsrOk;
}

bool FrameAssembler::Accept(const uint8_t* data, size_t size, TVSRTUresult whole, Frames& frames)
{
    if (whole != TVSRTUresult::vsrOk)
        return Split(data, size, frames);
    frames.at[0] = { data, static_cast<uint16_t>(size) };
    frames.count = 1;
    return true;
}

bool FrameAssembler::Split(const uint8_t* data, size_t size, Frames& frames)
{
    if (size < 2 * kMinFrame || size > kSplitLimit)
        return false;
    // next[i]: where the shortest frame from i ends after which the rest
    // splits too; 0 when there is none. Found from the back, so that each
    // start knows which ends lead on.
    std::array<uint16_t, kSplitLimit + 1> next {};
    next[size] = static_cast<uint16_t>(size);
    for (size_t i = size - kMinFrame + 1; i-- > 0;) {
        uint16_t crc = 0xFFFF;
        for (size_t e = i; e < size; ++e) {
            crc = ModbusCRC16Add(crc, data[e]);
            const size_t end = e + 1;
            if (end - i >= kMinFrame && crc == 0 && next[end] != 0) {
                next[i] = static_cast<uint16_t>(end);
                break;
            }
        }
    }
    if (next[0] == 0)
        return false;
    frames.count = 0;
    for (size_t i = 0; i < size; i = next[i])
        frames.at[frames.count++] = { data + i, static_cast<uint16_t>(next[i] - i) };
    return true;
}

bool FrameAssembler::AmidJunk(const uint8_t* data, size_t size, Frames& frames, Found& found)
{
    if (size < kExceptionFrame || size > kSplitLimit)
        return false;
    // A start holds at most one answer, the length its function code gives.
    // covered[i]: the most bytes answers from i on can cover; taken[i]: the
    // length of the answer at i when it is part of that cover (0: i is
    // left out). Found from the back; an answer is taken whenever it covers
    // as much as leaving it out, so that the earliest win.
    std::array<uint16_t, kSplitLimit + 1> covered {};
    std::array<uint16_t, kSplitLimit + 1> taken {};
    for (size_t i = size; i-- > 0;) {
        covered[i] = covered[i + 1];
        const size_t length = AnswerLength(data + i, size - i);
        if (length < kExceptionFrame || length > size - i || ModbusCRC16(data + i, length) != 0)
            continue;
        if (length + covered[i + length] >= covered[i]) {
            covered[i] = static_cast<uint16_t>(length + covered[i + length]);
            taken[i] = static_cast<uint16_t>(length);
        }
    }
    if (covered[0] == 0)
        return false;
    frames.count = 0;
    found = {};
    size_t i = 0;
    while (covered[i] > 0) {
        if (taken[i] == 0) {
            ++found.junk;
            ++i;
            continue;
        }
        frames.at[frames.count++] = { data + i, taken[i] };
        i += taken[i];
    }
    found.end = i;
    return true;
}

TVSRTUresult FrameAssembler::Feed(const uint8_t* chunk, uint16_t size, Frames& frames)
{
    frames.count = 0;
    // The frames of the last feed are done with: what is kept moves to the
    // front.
    if (keptFrom_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + keptFrom_, kept_);
        keptFrom_ = 0;
    }
    // A chunk that passes on its own is an answer, whatever was kept.
    TVSRTUresult result = Check(chunk, size);
    if (Accept(chunk, size, result, frames)) {
        Drop();
        return TVSRTUresult::vsrOk;
    }
    Found found;
    if (kept_ > 0 && kept_ + size <= kKeepLimit) {
        std::memcpy(buffer_.data() + kept_, chunk, size);
        const size_t joined = kept_ + size;
        result = Check(buffer_.data(), joined);
        if (Accept(buffer_.data(), joined, result, frames)) {
            kept_ = 0;
            return TVSRTUresult::vsrOk;
        }
        kept_ = joined;
        if (!AmidJunk(buffer_.data(), joined, frames, found))
            return result;
        dropped_ += found.junk;
        keptFrom_ = found.end;
        kept_ = joined - found.end;
        return TVSRTUresult::vsrOk;
    }
    if (!AmidJunk(chunk, size, frames, found)) {
        Keep(chunk, size);
        return result;
    }
    // The bytes kept before could not join the chunk.
    Drop();
    dropped_ += found.junk;
    Keep(chunk + found.end, size - found.end);
    return TVSRTUresult::vsrOk;
}

void FrameAssembler::Drop()
{
    dropped_ += kept_;
    kept_ = 0;
    keptFrom_ = 0;
}

void FrameAssembler::Keep(const uint8_t* chunk, size_t size)
{
    if (size >= kKeepLimit) {
        dropped_ += kept_ + size - kKeepLimit;
        std::memcpy(buffer_.data(), chunk + size - kKeepLimit, kKeepLimit);
        kept_ = kKeepLimit;
        return;
    }
    const size_t total = kept_ + size;
    if (total > kKeepLimit) {
        const size_t drop = total - kKeepLimit;
        std::memmove(buffer_.data(), buffer_.data() + drop, kept_ - drop);
        kept_ -= drop;
        dropped_ += drop;
    }
    std::memcpy(buffer_.data() + kept_, chunk, size);
    kept_ += size;
}

} // namespace zor
