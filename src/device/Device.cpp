/*
 * Derives a detector's identity and abilities from its registers: the serial from two words, the
 * model from the serial's range, and the gas code with its fallback. It also holds the version
 * gate and, from that gate, whether a ZOR-10's relay modes are fixed.
 */
#include "device/Device.h"

namespace zor {

int32_t SerialNumber(uint16_t lo, uint16_t hi)
{
    // The high word is shifted up by 16 bits; a high word of 0x8000 or more gives a negative
    // serial.
    return static_cast<int32_t>(static_cast<uint32_t>(hi) << 16 | lo);
}

std::optional<int32_t> ClassifyModel(int32_t serial)
{
    // Serials from 6000000 to 9399999 are ZOR-10, then blocks of 100000 are ZOR-11, ZOR-12 and
    // ZOR-13, so 9450000 is ZOR-11.
    if (serial < 6000000 || serial > 9699999)
        return std::nullopt;
    if (serial <= 9399999)
        return ModelZor10;
    if (serial <= 9499999)
        return ModelZor11;
    if (serial <= 9599999)
        return ModelZor12;
    return ModelZor13;
}

int GasCode(const TDevice& device)
{
    const int code = device.Regs[RegGas];
    // A code at or past GasCount reads as 1 so it can always index the gas table.
    return code < GasCount ? code : 1;
}

bool VersionMatch(const TDevice& device, int m, int b)
{
    if (device.Model == ModelZor11 || device.Model == ModelZor12 || device.Model == ModelZor13)
        return true;
    const int version = device.Regs[RegVersion];
    // Versions are compared in tens: with m 3 and b 120, version 103 passes (3 ≥ 3 and 10 < 12),
    // but 123 fails because 12 is not below 12.
    return device.Model == ModelZor10 && version % 100 >= m && version / 10 < b / 10;
}

bool FixedRelayModes(const TDevice& device)
{
    return device.Model == ModelZor10 && (VersionMatch(device, 3, 120) || VersionMatch(device, 4, 230));
}

} // namespace zor
