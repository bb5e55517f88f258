#pragma once
// The configurations the configuration tests start from.

#include "config/Configuration.h"

namespace zor::test {

// A "ZOR-11" on methane (two decimals, %об.) at address 9, 19200 8-Even-1,
// with its radio: the configuration fixtures/version1.json holds.
inline config::Configuration Zor11Methane()
{
    config::Configuration c;
    c.Model = ModelZor11;
    c.Serial = 9400123;
    c.Firmware = 105;
    c.Gas = 1;
    c.Range = 500;
    c.Line = 0x0965;
    c.Options = 0x0002;
    c.Magnet = 250;
    c.Limit1 = 200;
    c.Limit2 = 400;
    c.Relays = 0x0005;
    c.Hyster = 0x0505;
    c.ZeroZone = 10;
    c.Time = "2026-12-11 13:05:00 +01:00";
    TLoraSettings lora;
    lora.State = LoraActive;
    lora.DevAddr = 0x12345678;
    lora.Chan1 = 868100000;
    lora.Chan2 = 868300000;
    lora.Chan3 = 868500000;
    lora.CodingRate = 1;
    lora.Power = 2;
    lora.SFactor = 3;
    lora.Period = 60;
    c.Lora = lora;
    return c;
}

// A "ZOR-10" on ethane (one decimal, %НКПР) with no radio.
inline config::Configuration Zor10Ethane(uint16_t firmware = 203)
{
    config::Configuration c;
    c.Model = ModelZor10;
    c.Serial = 6000042;
    c.Firmware = firmware;
    c.Gas = 5;
    c.Range = 1000;
    c.Line = 0x0345;
    c.Magnet = 250;
    c.Limit1 = 100;
    c.Limit2 = 200;
    c.Relays = 0x0002;
    c.Hyster = 0x0A0A;
    c.ZeroZone = 20;
    c.Time = "2026-12-12 09:00:00 +03:00";
    return c;
}

} // namespace zor::test
