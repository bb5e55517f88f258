#pragma once
// The answer check of the Modbus master, with reassembly. The driver hands
// over whatever arrived between two polling ticks as one chunk, so an answer
// that is still arriving at a tick comes in two (or more) chunks; at 1200
// baud a 19-register answer lasts about 400 ms and most answers would
// straddle a 500 ms tick. A chunk is first checked on its own (length at
// least 4, CRC over it zero); one that fails is kept and tried again with the
// next chunk appended. The owner drops the kept bytes when the input queue is
// purged and when a whole polling period passes without a byte.
//
// Two answers can also land in one chunk (a slow device answering late next
// to the next one): bytes that fail the check whole but are, back to back,
// nothing but frames that pass it each give all those frames, in order.
//
// Line noise puts junk bytes next to an answer in the same chunk. Bytes that
// fail both ways are searched for answers amid junk: frames that pass the
// check and are as long as their function code lays an answer out (a read's
// byte count, the fixed length of a write's answer or an exception), chosen
// to leave the fewest bytes over. The bytes before and between them are
// dropped as junk; the bytes after the last one stay kept, since they may be
// the start of an answer cut by the tick. Only answers of the standard
// functions are found this way; a custom function's are not.

#include "link/TVSModbusRTU.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zor {

class FrameAssembler {
public:
    // No Modbus RTU frame is longer; more kept bytes than this cannot belong
    // to one answer, and only the newest are kept.
    static constexpr size_t kKeepLimit = 256;
    // Bytes split into frames are at most two of the longest frames.
    static constexpr size_t kSplitLimit = 2 * kKeepLimit;

    // An accepted frame, CRC included.
    struct Frame {
        const uint8_t* data = nullptr;
        uint16_t size = 0;
    };
    // The frames one feed accepts, in the order they arrived; they point
    // into the chunk or the kept bytes and are valid until the next feed.
    struct Frames {
        std::array<Frame, kSplitLimit / 4> at {};
        size_t count = 0;
    };

    // The check of one frame as received: vsrErrorSize, vsrErrorCRC or vsrOk.
    static TVSRTUresult Check(const uint8_t* data, size_t size);

    // Checks a chunk; on vsrOk, frames holds the chunk itself, or the kept
    // bytes with the chunk appended, or the frames either splits into, or
    // the answers found amid junk in them (the bytes after the last answer
    // stay kept). Otherwise returns the outcome of the last whole check made
    // and keeps the bytes.
    TVSRTUresult Feed(const uint8_t* chunk, uint16_t size, Frames& frames);
    void Clear() { Drop(); }
    size_t Kept() const { return kept_; }
    // Bytes given up so far without being part of an accepted frame: junk
    // before and between answers, and kept bytes dropped (by Clear, beside a
    // chunk that passes on its own, beyond the keep limit). What was fed is
    // always what was accepted, what was dropped and what is kept.
    uint64_t Dropped() const { return dropped_; }

private:
    // Answers amid junk: where the last one ends, and how many bytes before
    // and between them are left out.
    struct Found {
        size_t end = 0;
        size_t junk = 0;
    };
    void Keep(const uint8_t* chunk, size_t size);
    void Drop();
    // Whether data is one frame, or two or more frames back to back; fills
    // frames when it is.
    static bool Accept(const uint8_t* data, size_t size, TVSRTUresult whole, Frames& frames);
    static bool Split(const uint8_t* data, size_t size, Frames& frames);
    // Fills frames with the answers amid junk, when there are any.
    static bool AmidJunk(const uint8_t* data, size_t size, Frames& frames, Found& found);

    std::array<uint8_t, kKeepLimit> buffer_ {};
    // The kept bytes are buffer_[keptFrom_, keptFrom_ + kept_): after answers
    // found in the buffer they stay where they are until the next feed, as
    // the frames point in front of them.
    size_t keptFrom_ = 0;
    size_t kept_ = 0;
    uint64_t dropped_ = 0;
};

} // namespace zor
