// "Сетевой порт..." offscreen against the real Qt host: the window names a
// Modbus TCP gateway (zor-sim --modbus-tcp on this machine), the port list
// and status panel 0 show it like a serial port, the search finds the
// detector behind it, and the address is kept for the next run; cancelled,
// it changes nothing.

#include "ToolFixture.h"

#include "ui/LineMemoryStore.h"
#include "ui/NetworkPortWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStatusBar>

namespace zor::ui::e2e {
namespace {

using NetworkPortTest = ToolFixture;

// Returns the active modal widget only when it is a NetworkPortWindow, and null otherwise. The
// script's first step waits on this becoming non-null.
QWidget* NetworkWindow()
{
    return qobject_cast<NetworkPortWindow*>(QApplication::activeModalWidget());
}

// Closes whichever modal widget is active, if there is one. It is handed to Script after its 5000
// ms limit, alongside the steps.
void CloseModal()
{
    if (QWidget* w = QApplication::activeModalWidget())
        w->close();
}

// zor-sim as a Modbus TCP gateway on a free port of this machine.
class Gateway {
public:
    Gateway()
    {
        // With port "0" the simulator takes a free port and reports the gateway's name on its
        // first output line. If it does not start or print within 5 s each, name_ stays empty, and
        // the startsWith assertion in the test fails.
        sim_.start(ZOR_SIM_BINARY, { "--modbus-tcp", "0", "--device", "ZOR-11 address=1 serial=9400321" });
        if (sim_.waitForStarted(5000) && sim_.waitForReadyRead(5000))
            name_ = QString::fromUtf8(sim_.readLine()).trimmed();
    }
    ~Gateway()
    {
        // Terminates the simulator and waits up to 5 s, so that its process ends with the Gateway
        // object.
        sim_.terminate();
        sim_.waitForFinished(5000);
    }
    const QString& name() const { return name_; }
    int port() const { return name_.section(':', -1).toInt(); }

private:
    QProcess sim_;
    QString name_;
};

TEST_F(NetworkPortTest, TheWindowChoosesAGatewayAndTheSearchFindsTheDetectorBehindIt)
{
    app.Main().recall(); // a run that keeps its settings, not --demo
    Gateway gateway;
    ASSERT_TRUE(gateway.name().startsWith("tcp://127.0.0.1:")) << gateway.name().toStdString();
    // Starts as true, so the later EXPECT_FALSE passes only if the step really read a disabled OK
    // button.
    bool okWithoutHost = true;
    QString shownHost;
    int shownPort = 0;
    Script script({ { [] { return NetworkWindow() != nullptr; },
                      [&] {
                          QWidget* w = NetworkWindow();
                          EXPECT_EQ(w->windowTitle(), "Сетевой порт");
                          QPushButton* ok = w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                          shownHost = w->findChild<QLineEdit*>("EditHost")->text();
                          shownPort = w->findChild<QSpinBox*>("EditPort")->value();
                          // Read before any host is typed, so it shows whether OK is refused for
                          // an empty host.
                          okWithoutHost = ok->isEnabled();
                          w->findChild<QComboBox*>("CBoxMode")->setCurrentIndex(0);
                          w->findChild<QLineEdit*>("EditHost")->setText("127.0.0.1");
                          w->findChild<QSpinBox*>("EditPort")->setValue(gateway.port());
                          ok->click();
                      } } },
        5000, CloseModal);
    // The click is deferred so the modal window opens while WaitFor below is running the event
    // loop; the script then fills it in and presses OK.
    Later([this] { click("BtNetPort"); });
    ASSERT_TRUE(WaitFor([&] { return script.done(); }, 6000));
    EXPECT_FALSE(okWithoutHost);
    EXPECT_EQ(shownHost, "");
    // The window opened with an empty host and port 502.
    EXPECT_EQ(shownPort, 502);

    const std::string name = gateway.name().toStdString();
    // The gateway is listed by its name with " (Modbus TCP)". Status panel 0 shows it with line
    // settings, the way a serial port is shown.
    EXPECT_EQ(find<QComboBox>("ComBox")->currentText().toStdString(), name + " (Modbus TCP)");
    EXPECT_EQ(form().StatBar.text(0), name + " (Modbus TCP): 19200 / 8-Even-1");
    const std::optional<LineMemory> kept = LoadLineMemory();
    ASSERT_TRUE(kept);
    // Both the kept port and the kept network address hold the gateway's name.
    EXPECT_EQ(kept->port, name);
    EXPECT_EQ(kept->network, name);

    searchUpTo(1);
    EXPECT_TRUE(form().Line().Link().Connected());
    // The serial 9400321 given to the simulator is shown as eight digits.
    EXPECT_EQ(deviceNode(1)->text(), "#1 : 09400321");
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(NetworkPortTest, CancelChangesNothing)
{
    const std::string before = find<QComboBox>("ComBox")->currentText().toStdString();
    Script script({ { [] { return NetworkWindow() != nullptr; },
                      [] {
                          QWidget* w = NetworkWindow();
                          w->findChild<QLineEdit*>("EditHost")->setText("10.0.0.5");
                          w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                      } } },
        5000, CloseModal);
    Later([this] { click("BtNetPort"); });
    ASSERT_TRUE(WaitFor([&] { return script.done(); }, 6000));
    EXPECT_EQ(find<QComboBox>("ComBox")->currentText().toStdString(), before);
    // rfind with position 0 is a prefix test: the link is still the fixture's pseudo-terminal.
    EXPECT_EQ(form().Line().Link().PortName().rfind("/dev/pts/", 0), 0u) << form().Line().Link().PortName();
}

} // namespace
} // namespace zor::ui::e2e
