#pragma once
// Frames as the link tests write them: bytes with their CRC added, frames
// joined into one run and parts of one.

#include "link/TVSModbusRTU.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zor::test {

using Bytes = std::vector<uint8_t>;

// The bytes and their CRC-16/MODBUS, low byte first.
inline Bytes WithCrc(Bytes b)
{
    const uint16_t crc = ModbusCRC16(b.data(), b.size());
    b.push_back(static_cast<uint8_t>(crc & 0xFF));
    b.push_back(static_cast<uint8_t>(crc >> 8));
    return b;
}

// The parts one after another.
inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Bytes from..to of b.
inline Bytes Part(const Bytes& b, size_t from, size_t to)
{
    return Bytes(b.begin() + static_cast<ptrdiff_t>(from), b.begin() + static_cast<ptrdiff_t>(to));
}

} // namespace zor::test
