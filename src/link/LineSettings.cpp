/*
 * Gives the wire time of characters: a start bit, the data bits, optional parity and the stop
 * bits.
 */
#include "link/SerialPort.h"

#include <algorithm>

namespace zor {

uint32_t characterBits(const LineSettings& s)
{
    const uint32_t parityBits = s.parity == ParityKind::None ? 0 : 1;
    const uint32_t stopBits = s.stopBits == StopBitsKind::One ? 1 : 2;
    return 1 + s.dataBits + parityBits + stopBits;
}

uint32_t CharactersMs(uint32_t n, const LineSettings& line)
{
    const uint64_t bits = uint64_t { n } * characterBits(line) * 1000;
    const uint64_t baud = std::max<uint32_t>(line.baud, 1);
    // Rounds up, and a baud of 0 counts as 1. For example, 19 characters of 8N1 at 1200 baud take
    // 190000/1200, rounded up to 159 ms.
    return static_cast<uint32_t>((bits + baud - 1) / baud);
}

} // namespace zor
