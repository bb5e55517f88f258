#pragma once
// The request tag: the first register of a request (an input register as
// InRegBase + offset, its address on the wire); the window tells by it what
// a read it shows answers.

#include "device/Registers.h"

#include <cstdint>

namespace zor {

enum class TagKind {
    Input, // the input block: the gas, the first read of a cycle
    Panel, // holding registers the panel shows (the panel block, the probe)
    Lora, // the LoRa block or a part of it
    Other, // a holding block past the panel's that starts below the LoRa block
};

constexpr bool IsInputTag(int32_t tag)
{
    return tag >= InRegBase;
}

// What a read answer of count registers under tag is: a holding block is the
// panel's only while it ends before the last cached register.
constexpr TagKind ClassifyRead(int32_t tag, int count)
{
    if (IsInputTag(tag))
        return TagKind::Input;
    if (tag + count < RegCacheSize)
        return TagKind::Panel;
    if (tag >= LoraBlock.first)
        return TagKind::Lora;
    return TagKind::Other;
}

} // namespace zor
