// The port and line settings kept across runs, and taking them back at
// start.

#include "app/TFormMain.h"

#include "link/NetworkName.h"

namespace zor {

namespace {
// Above any rate a USB-serial adapter runs a Modbus line at.
constexpr uint32_t kHighestRememberedBaud = 4000000;
} // namespace

LineMemory TFormMain::RememberedLine() const
{
    LineMemory m;
    // A chosen adapter that is away is still the one to start on.
    m.port = ComPort.ChosenLinkName();
    m.baud = ComPort.BaudRate();
    m.byteSize = ComPort.ByteSize();
    m.parity = static_cast<uint8_t>(ComPort.Parity());
    m.stopBits = static_cast<uint8_t>(ComPort.StopBits());
    m.rs485 = ComPort.RS485Mode();
    m.echo = static_cast<uint8_t>(ComPort.Echo());
    m.network = NetPort_;
    return m;
}

void TFormMain::RecallLine(const LineMemory& line)
{
    // The settings file may have been edited or damaged: a value no control
    // could have set leaves the setting as it is.
    if (line.baud > 0 && line.baud <= kHighestRememberedBaud)
        ComPort.SetBaudRate(line.baud);
    if (line.byteSize >= 5 && line.byteSize <= 8)
        ComPort.SetByteSize(line.byteSize);
    if (line.parity <= static_cast<uint8_t>(ports::TParity::pSpace))
        ComPort.SetParity(static_cast<ports::TParity>(line.parity));
    if (line.stopBits <= static_cast<uint8_t>(ports::TStopBits::sbTwo))
        ComPort.SetStopBits(static_cast<ports::TStopBits>(line.stopBits));
    ComPort.SetRS485Mode(line.rs485);
    if (line.echo <= static_cast<uint8_t>(ports::AdapterEcho::Off))
        ComPort.SetEcho(static_cast<ports::AdapterEcho>(line.echo));
    NetPort_ = line.network;
    // A network bus is never in the platform's list: it is there when named.
    if (IsNetworkName(line.port))
        UsePort(line.port, "");
    // A remembered port that is not there now is not chosen, and no other
    // one in its place.
    if (!ComPort.Choose(line.port))
        ComPort.SetComPortNo(0);
    ComBoxChange();
    ApplyToLink();
}

} // namespace zor
