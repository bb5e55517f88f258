// The Win32 backend's records and error values: every line setting into the
// device control block, the time-outs, the device path, and the platform's
// errors into the project's own, at open and on an open port.

#include "link/Win32Comm.h"
#include "unit/LineOf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zor::win32 {
namespace {

using zor::test::LineOf;

// Each row turns one LineSettings into a control block with the RS-485 flag off and checks the
// rate, the character shape, the RTS control and both XON/XOFF directions; SCOPED_TRACE names the
// failing row.
TEST(Win32Comm, TheControlBlockCarriesEverySetting)
{
    // The cts and xon fields are compared by truth value, since the matching DCB members are bit
    // fields.
    struct Case {
        const char* what;
        LineSettings s;
        DWORD baud;
        BYTE bits;
        BYTE parity;
        BYTE stop;
        DWORD rts;
        bool cts;
        bool xon;
    };
    // Every row expects BaudRate to equal the number passed to LineOf, including 250000, which has
    // no standard rate code. In the "handshake" row, RtsMode::Handshake gives
    // RTS_CONTROL_HANDSHAKE and also turns on CTS output flow.
    const Case cases[] = {
        { "the bus default", LineOf(19200, 8, ParityKind::Even, StopBitsKind::One, RtsMode::High, false), 19200, 8,
            EVENPARITY, ONESTOPBIT, RTS_CONTROL_ENABLE, false, false },
        { "no parity, two stop bits", LineOf(9600, 8, ParityKind::None, StopBitsKind::Two, RtsMode::High, false), 9600,
            8, NOPARITY, TWOSTOPBITS, RTS_CONTROL_ENABLE, false, false },
        { "odd", LineOf(115200, 8, ParityKind::Odd, StopBitsKind::One, RtsMode::Low, false), 115200, 8, ODDPARITY,
            ONESTOPBIT, RTS_CONTROL_DISABLE, false, false },
        { "mark, 7 bits", LineOf(4800, 7, ParityKind::Mark, StopBitsKind::One, RtsMode::High, false), 4800, 7,
            MARKPARITY, ONESTOPBIT, RTS_CONTROL_ENABLE, false, false },
        { "space, 6 bits", LineOf(2400, 6, ParityKind::Space, StopBitsKind::Two, RtsMode::High, false), 2400, 6,
            SPACEPARITY, TWOSTOPBITS, RTS_CONTROL_ENABLE, false, false },
        { "5 bits, one and a half stop bits",
            LineOf(1200, 5, ParityKind::None, StopBitsKind::OneAndHalf, RtsMode::High, false), 1200, 5, NOPARITY,
            ONE5STOPBITS, RTS_CONTROL_ENABLE, false, false },
        { "handshake", LineOf(38400, 8, ParityKind::None, StopBitsKind::One, RtsMode::Handshake, false), 38400, 8,
            NOPARITY, ONESTOPBIT, RTS_CONTROL_HANDSHAKE, true, false },
        { "XON/XOFF", LineOf(57600, 8, ParityKind::Even, StopBitsKind::One, RtsMode::High, true), 57600, 8, EVENPARITY,
            ONESTOPBIT, RTS_CONTROL_ENABLE, false, true },
        { "a rate without a standard code",
            LineOf(250000, 8, ParityKind::None, StopBitsKind::One, RtsMode::High, false), 250000, 8, NOPARITY,
            ONESTOPBIT, RTS_CONTROL_ENABLE, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DCB dcb;
        // The false is the RS-485 flag. With it off, fRtsControl follows the RtsMode alone.
        BuildDcb(dcb, c.s, false);
        // BuildDcb fills the length field itself, so a caller only passes in the block.
        EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
        EXPECT_EQ(dcb.BaudRate, c.baud);
        EXPECT_EQ(dcb.ByteSize, c.bits);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.StopBits, c.stop);
        EXPECT_EQ(dcb.fRtsControl, c.rts);
        EXPECT_EQ(dcb.fOutxCtsFlow != 0, c.cts);
        // One XON/XOFF setting drives both directions, so output and input flow control are
        // expected to match.
        EXPECT_EQ(dcb.fOutX != 0, c.xon);
        EXPECT_EQ(dcb.fInX != 0, c.xon);
    }
}

TEST(Win32Comm, TheControlBlockIsBinaryWithoutCheckingOrReplacing)
{
    LineSettings s = LineOf(19200, 8, ParityKind::Even, StopBitsKind::One, RtsMode::High, false);
    // The limits are set after LineOf, so the block is seen copying the caller's values into
    // XonLim and XoffLim.
    s.xonLimit = 512;
    s.xoffLimit = 256;
    DCB dcb;
    // Whatever was in the block before does not leak into the new one.
    std::memset(&dcb, 0xFF, sizeof(dcb));
    // The block was filled with 0xFF, so every flag expected false below is cleared by BuildDcb
    // and not left over.
    BuildDcb(dcb, s, false);
    EXPECT_TRUE(dcb.fBinary);
    // The parity shapes the character; received characters are not checked.
    EXPECT_FALSE(dcb.fParity);
    // DSR is used neither for output flow nor to gate reception, so a device that keeps DSR low
    // still exchanges data.
    EXPECT_FALSE(dcb.fOutxDsrFlow);
    EXPECT_FALSE(dcb.fDsrSensitivity);
    // No replacement character is put in for parity errors, null bytes are kept, and a line error
    // does not abort pending reads and writes.
    EXPECT_FALSE(dcb.fErrorChar);
    EXPECT_FALSE(dcb.fNull);
    EXPECT_FALSE(dcb.fAbortOnError);
    EXPECT_EQ(dcb.XonLim, 512);
    EXPECT_EQ(dcb.XoffLim, 256);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    // The error, end and event characters are all zero.
    EXPECT_EQ(dcb.ErrorChar, 0);
    EXPECT_EQ(dcb.EofChar, 0);
    EXPECT_EQ(dcb.EvtChar, 0);
}

TEST(Win32Comm, DtrFollowsItsSettingAndRs485TogglesRtsWhateverTheMode)
{
    struct Case {
        RtsMode rts;
        bool dtrOn;
        bool rs485;
        DWORD rtsControl;
        DWORD dtrControl;
    };
    // With RS-485 on, RTS is always RTS_CONTROL_TOGGLE, even for Low and Handshake. DTR depends
    // only on dtrOn.
    const Case cases[] = {
        { RtsMode::High, true, false, RTS_CONTROL_ENABLE, DTR_CONTROL_ENABLE },
        { RtsMode::High, false, false, RTS_CONTROL_ENABLE, DTR_CONTROL_DISABLE },
        { RtsMode::Low, true, true, RTS_CONTROL_TOGGLE, DTR_CONTROL_ENABLE },
        { RtsMode::High, true, true, RTS_CONTROL_TOGGLE, DTR_CONTROL_ENABLE },
        { RtsMode::Handshake, false, true, RTS_CONTROL_TOGGLE, DTR_CONTROL_DISABLE },
    };
    for (const Case& c : cases) {
        // The mode is printed as its number in the trace.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.rts) << " dtr " << c.dtrOn << " rs485 " << c.rs485);
        LineSettings s = LineOf(19200, 8, ParityKind::Even, StopBitsKind::One, c.rts, false);
        s.dtrOn = c.dtrOn;
        DCB dcb;
        BuildDcb(dcb, s, c.rs485);
        EXPECT_EQ(dcb.fRtsControl, c.rtsControl);
        EXPECT_EQ(dcb.fDtrControl, c.dtrControl);
        // RtsControl is checked with the same inputs, so the helper agrees with the block BuildDcb
        // builds.
        EXPECT_EQ(RtsControl(c.rts, c.rs485), c.rtsControl);
    }
}

TEST(Win32Comm, ReadsReturnAtOnceAndWritesGiveUpAfterTenMilliseconds)
{
    // A read ends 1 ms after it starts or 1 ms after a gap between bytes, whatever length was
    // asked for. Writes have a zero multiplier, so a 100-byte write gets the same 10 ms as a
    // 1-byte write.
    const COMMTIMEOUTS t = PollingTimeouts();
    EXPECT_EQ(t.ReadIntervalTimeout, 1u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 1u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 10u);
}

TEST(Win32Comm, APortNameOpensThroughTheDeviceNamespace)
{
    const struct {
        const char* name;
        const wchar_t* path;
    } cases[] = {
        { "COM1", L"\\\\.\\COM1" },
        { "COM12", L"\\\\.\\COM12" },
        { "\\\\.\\COM3", L"\\\\.\\COM3" },
        { "\\\\?\\usb#vid_1a86", L"\\\\?\\usb#vid_1a86" },
        { "", L"\\\\.\\" },
    };
    // The port name is streamed into the failure message so the failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(DevicePath(c.name), c.path) << c.name;
}

TEST(Win32Comm, ErrorsBecomeTheProjectsOwnAtOpenAndOnAnOpenPort)
{
    struct Case {
        DWORD err;
        PortError atOpen;
        PortError onOpenPort;
    };
    // One code can mean different things at open and on an open port. ERROR_FILE_NOT_FOUND is
    // NotFound at open but Lost later, and ERROR_ACCESS_DENIED is Busy at open but Lost later.
    // ERROR_PATH_NOT_FOUND stays NotFound in both.
    const Case cases[] = {
        { ERROR_SUCCESS, PortError::None, PortError::None },
        { ERROR_FILE_NOT_FOUND, PortError::NotFound, PortError::Lost },
        { ERROR_PATH_NOT_FOUND, PortError::NotFound, PortError::NotFound },
        { ERROR_INVALID_NAME, PortError::NotFound, PortError::NotFound },
        { ERROR_NOT_READY, PortError::NotFound, PortError::Lost },
        { ERROR_ACCESS_DENIED, PortError::Busy, PortError::Lost },
        { ERROR_SHARING_VIOLATION, PortError::Busy, PortError::Busy },
        { ERROR_BUSY, PortError::Busy, PortError::Busy },
        { ERROR_INVALID_FUNCTION, PortError::NotATerminal, PortError::NotATerminal },
        { ERROR_INVALID_PARAMETER, PortError::InvalidSetting, PortError::InvalidSetting },
        { ERROR_NOT_SUPPORTED, PortError::Unsupported, PortError::Unsupported },
        { ERROR_OPERATION_ABORTED, PortError::Other, PortError::Lost },
        { ERROR_BAD_COMMAND, PortError::Other, PortError::Lost },
        { ERROR_DEVICE_REMOVED, PortError::NotFound, PortError::Lost },
        { ERROR_DEVICE_NOT_CONNECTED, PortError::NotFound, PortError::Lost },
        { ERROR_GEN_FAILURE, PortError::Io, PortError::Lost },
        { ERROR_IO_DEVICE, PortError::Io, PortError::Io },
        { ERROR_INVALID_HANDLE, PortError::Io, PortError::Io },
        { ERROR_NOT_ENOUGH_MEMORY, PortError::OutOfResources, PortError::OutOfResources },
        { ERROR_TOO_MANY_OPEN_FILES, PortError::OutOfResources, PortError::OutOfResources },
        { ERROR_NO_SYSTEM_RESOURCES, PortError::OutOfResources, PortError::OutOfResources },
        { ERROR_HANDLE_EOF, PortError::Other, PortError::Other },
    };
    for (const Case& c : cases) {
        // The trace shows the Win32 code as a number.
        SCOPED_TRACE(c.err);
        // Both mappings are checked for every code, so a code added to one mapping but not the
        // other fails here.
        EXPECT_EQ(PortErrorFromWin32(c.err), c.atOpen);
        EXPECT_EQ(OpenPortErrorFromWin32(c.err), c.onOpenPort);
    }
}

} // namespace
} // namespace zor::win32
