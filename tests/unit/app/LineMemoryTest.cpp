// The port and line settings kept across runs: what one window remembers,
// the next one takes back; an adapter is found by its stable name under
// whatever device path it has now, and one that is not there is not chosen.

#include "AppFixture.h"

#include "app/NetworkPortDialog.h"
#include "link/PortOpenError.h"
#include "unit/ports/Fakes.h"

namespace zor::test {
namespace {

// The stable name the adapter keeps under any device path; Ports gives it to the USB entry
// whatever path that entry is listed under.
const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_A10K1234-if00-port0";

// Builds the ports one run sees: the serial port /dev/ttyS0 as number 1 and, unless usbPath is
// empty, the USB adapter under that path carrying kById as its stable name; an empty path leaves
// the adapter out.
ports::PlatformPorts Ports(const std::string& usbPath)
{
    ports::PlatformPorts p;
    p.map = { { 1, "/dev/ttyS0", "ttyS0" } };
    ports::TPortEntry s0 = ports::test::Device("/dev/ttyS0", "Последовательный порт");
    p.devices = { s0 };
    if (!usbPath.empty()) {
        // The number is 257 plus the path's last digit: "/dev/ttyUSB0" gives 257 and
        // "/dev/ttyUSB1" gives 258.
        p.map.push_back({ 257 + (usbPath.back() - '0'), usbPath, "" });
        ports::TPortEntry usb = ports::test::Device(usbPath, "FT232R USB UART");
        usb.StableName = kById;
        p.devices.push_back(usb);
    }
    return p;
}

// One run of the program. Members are built in declared order, so loop, wire, dialogs and windows
// exist before MakeWindow gets them, and form is bound only once window holds the form; on
// destruction the window goes before the objects it was given.
struct Window {
    VirtualLoop loop;
    MemoryWire wire { loop, "COM1" };
    ScriptedDialogs dialogs;
    FakeWindows windows;
    std::unique_ptr<TFormMain> window;
    TFormMain& form;

    explicit Window(ports::PlatformPorts ports)
        : window(MakeWindow(loop, wire, dialogs, windows, std::move(ports)))
        , form(*window)
    {
    }
};

TEST(LineMemory, TheNextRunTakesBackThePortByItsStableNameAndTheLineSettings)
{
    LineMemory remembered;
    {
        Window first(Ports("/dev/ttyUSB0"));
        // Before any pick, the link is on the first listed port.
        EXPECT_EQ(first.form.Line().Link().PortName(), "/dev/ttyS0");
        first.form.ComBox.Pick(1);
        ports::test::ScriptedDialog dialog;
        dialog.change = [](ports::CommConfig& c) {
            c.BaudRate = 9600;
            c.Parity = 0;
            c.StopBits = 2;
            c.Flags = ports::StreamProtocolFlags(c.Flags, ports::TStreamProtocol::spNone, true);
        };
        dialog.echoChange = ports::AdapterEcho::On;
        first.form.bCfgClick(dialog);
        EXPECT_EQ(first.form.Line().Exchange().Echo(), bus::EchoMode::On);
        remembered = first.form.RememberedLine();
    }
    // The port is kept by its stable name, not by the /dev/ttyUSB0 path it had in this run.
    EXPECT_EQ(remembered, (LineMemory { kById, 9600, 8, 0, 2, true, "", 1 }));

    Window again(Ports("/dev/ttyUSB1")); // plugged in elsewhere meanwhile
    again.form.RecallLine(remembered);
    // The combo shows the adapter's present path while the link is named by the stable name;
    // recalling sets the line up without connecting it.
    EXPECT_EQ(again.form.ComBox.text(), "/dev/ttyUSB1 (FT232R USB UART)");
    EXPECT_EQ(again.form.Line().Link().PortName(), kById);
    EXPECT_EQ(again.form.Line().Link().BaudRateValue(), 9600u);
    EXPECT_EQ(again.form.Line().Link().Parity(), TParity::pNone);
    EXPECT_EQ(again.form.Line().Link().StopBits(), TStopBits::sb2);
    EXPECT_TRUE(again.form.Line().Link().RS485Mode());
    EXPECT_EQ(again.form.Line().Exchange().Echo(), bus::EchoMode::On);
    EXPECT_EQ(again.form.StatBar.text(0), "/dev/ttyUSB1 (FT232R USB UART): 9600 / 8-None-2");
    EXPECT_FALSE(again.form.Line().Link().Connected());

    Window absent(Ports(""));
    // With the adapter gone, nothing is chosen and the port name stays empty, yet the baud rate is
    // still taken back, and a search then asks for a port.
    absent.form.RecallLine(remembered);
    EXPECT_EQ(absent.form.ComBox.itemIndex(), -1);
    EXPECT_EQ(absent.form.Line().Link().PortName(), "");
    EXPECT_EQ(absent.form.Line().Link().BaudRateValue(), 9600u);
    absent.form.ActFindExecute();
    EXPECT_EQ(absent.dialogs.texts(), std::vector<std::string> { kNoPortText });
}

// A settings file edited or damaged by hand: values no control could have
// set leave those settings as they were.
TEST(LineMemory, ValuesOutOfRangeLeaveTheirSettingsAlone)
{
    Window window(Ports("/dev/ttyUSB0"));
    // Every value here is out of range, so the defaults checked below (19200, 8-Even-1) stay; the
    // second recall tries the other extremes, and its echo value 3 leaves the echo on Auto.
    window.form.RecallLine(LineMemory { kById, 0, 12, 7, 9, false, "" });
    EXPECT_EQ(window.form.Line().Link().BaudRateValue(), 19200u);
    EXPECT_EQ(window.form.Line().Link().Parity(), TParity::pEven);
    EXPECT_EQ(window.form.Line().Link().StopBits(), TStopBits::sb1);
    EXPECT_EQ(window.form.ComPort.ByteSize(), 8);
    window.form.RecallLine(LineMemory { kById, 4000001, 4, 255, 3, false, "", 3 });
    EXPECT_EQ(window.form.Line().Exchange().Echo(), bus::EchoMode::Auto);
    EXPECT_EQ(window.form.Line().Link().BaudRateValue(), 19200u);
    EXPECT_EQ(window.form.ComPort.ByteSize(), 8);
    EXPECT_EQ(window.form.Line().Link().Parity(), TParity::pEven);
    EXPECT_EQ(window.form.Line().Link().StopBits(), TStopBits::sb1);
}

// "Сетевой порт...": shows the address it is given and answers as the test
// says (no answer: cancelled).
struct ScriptedNetworkDialog final : NetworkPortDialog {
    std::optional<NetworkAddress> answer;
    std::optional<NetworkAddress> shown;
    // Records the address it was offered; with no answer it returns false as a cancel and leaves
    // the address as it was, otherwise it overwrites it with the answer.
    bool edit(NetworkAddress& address) override
    {
        shown = address;
        if (!answer)
            return false;
        address = *answer;
        return true;
    }
};

TEST(LineMemory, ANetworkBusIsListedChosenAndTakenBackInTheNextRun)
{
    const NetworkAddress gateway { NetworkMode::ModbusTcp, "192.168.1.10", 502 };
    const std::string name = "tcp://192.168.1.10:502";
    LineMemory remembered;
    {
        Window first(Ports(""));
        ScriptedNetworkDialog dialog;
        first.form.NetPortClick(dialog);
        // Cancelled: the dialog was offered an empty address, and neither the port nor the
        // one-entry device list changes.
        EXPECT_EQ(dialog.shown, NetworkAddress {});
        EXPECT_EQ(first.form.Line().Link().PortName(), "/dev/ttyS0");
        EXPECT_EQ(first.form.ComPort.GetDeviceList().size(), 1u);

        dialog.answer = gateway;
        first.form.NetPortClick(dialog);
        EXPECT_EQ(first.form.Line().Link().PortName(), name);
        EXPECT_EQ(first.form.ComBox.text(), name + " (Modbus TCP)");
        EXPECT_EQ(first.form.StatBar.text(0), name + " (Modbus TCP): 19200 / 8-Even-1");
        remembered = first.form.RememberedLine();
        EXPECT_EQ(remembered.port, name);
        // Back on the serial port, the address is still the one offered.
        first.form.ComBox.Pick(0);
        EXPECT_EQ(first.form.Line().Link().PortName(), "/dev/ttyS0");
        EXPECT_EQ(first.form.RememberedLine().network, name);
    }
    EXPECT_EQ(remembered.network, name);

    Window next(Ports(""));
    next.form.RecallLine(remembered);
    EXPECT_EQ(next.form.ComBox.text(), name + " (Modbus TCP)");
    EXPECT_EQ(next.form.Line().Link().PortName(), name);
    ScriptedNetworkDialog dialog;
    dialog.answer = NetworkAddress { NetworkMode::RtuOverTcp, "moxa", 4001 };
    next.form.NetPortClick(dialog);
    // The dialog opens on the recalled gateway; the new address is listed beside it, so the list
    // holds the serial port and both network addresses, three in all.
    EXPECT_EQ(dialog.shown, gateway);
    EXPECT_EQ(next.form.ComBox.text(), "rtu-tcp://moxa:4001 (RTU поверх TCP)");
    // Both stay listed for the run.
    EXPECT_EQ(next.form.ComPort.GetDeviceList().size(), 3u);
}

} // namespace
} // namespace zor::test
