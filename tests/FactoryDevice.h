#pragma once
// A device record holding what a simulated detector of a model leaves the
// factory with (registers 0..19), for configurations and templates the
// tests write.

#include "device/Device.h"
#include "runtime/VirtualLoop.h"
#include "sim/SimDetector.h"

namespace zor::test {

inline TDevice FactoryDevice(SimModel sim, int32_t model, int32_t serial)
{
    VirtualLoop loop;
    SimDetector reference(loop, sim, 9);
    TDevice d(model, serial);
    for (uint16_t r = 0; r < RegCacheSize; ++r)
        d.Regs[r] = reference.holding(r);
    return d;
}

} // namespace zor::test
