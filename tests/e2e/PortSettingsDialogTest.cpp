// The line-settings dialog on the holder of the main window's port.
#include "ui/PortSettingsDialog.h"

#include "ports/TPortHolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zor::ports;

namespace {

class PortSettings : public testing::Test {
protected:
    // Sets known line settings (19200, even parity, one stop bit, 8 data bits, no flow control) so
    // the tests can compare what the dialog shows and keeps.
    PortSettings()
    {
        holder.SetBaudRate(19200);
        holder.SetParity(TParity::pEven);
        holder.SetStopBits(TStopBits::sbOne);
        holder.SetByteSize(8);
        holder.SetStreamProtocol(TStreamProtocol::spNone);
    }
    QComboBox* box(const char* name) { return dialog.findChild<QComboBox*>(name); }
    QPushButton* button(QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox*>()->button(which);
    }
    // Runs the dialog from the holder; user() acts while it is open.
    bool run(std::function<void()> user)
    {
        // Queues user() with a zero-delay timer, so it runs once ConfigDialog has shown the dialog
        // and is running its event loop. If user() leaves the dialog open, reject() ends it, so
        // ConfigDialog always returns. Its result is what run() returns.
        QTimer::singleShot(0, &dialog, [this, user] {
            user();
            if (dialog.isVisible()) // the user did not close it
                dialog.reject();
        });
        return holder.ConfigDialog(dialog);
    }
    TPortHolder holder { nullptr };
    zor::ui::PortSettingsDialog dialog;
};

TEST_F(PortSettings, OpensWithTheHoldersSettings)
{
    std::vector<QString> shown;
    run([&] {
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.windowTitle(), "Свойства: COM1");
        for (const char* name : { "CBoxRate", "CBoxDataBits", "CBoxParity", "CBoxStopBits", "CBoxFlow", "CBoxEcho" })
            shown.push_back(box(name)->currentText());
        EXPECT_EQ(button(QDialogButtonBox::Ok)->text(), "ОК");
        EXPECT_EQ(button(QDialogButtonBox::Cancel)->text(), "Отмена");
    });
    // These are in the same order as the names above: even parity is shown as "Чет", and the echo
    // setting of the holder as "Определять".
    EXPECT_EQ(shown, (std::vector<QString> { "19200", "8", "Чет", "1", "Нет", "Определять" }));
}

TEST_F(PortSettings, CancelKeepsAndConfirmTakesTheEdits)
{
    // Pairs each button with whether the holder is expected to take the edits.
    struct Case {
        QDialogButtonBox::StandardButton press;
        bool changed;
    };
    // Cancel runs first, so the OK case starts from the holder's state as the constructor left it.
    for (const Case c : { Case { QDialogButtonBox::Cancel, false }, Case { QDialogButtonBox::Ok, true } }) {
        const CommConfig before = holder.CommCfg();
        const bool confirmed = run([&] {
            box("CBoxRate")->setEditText("250000"); // not a standard rate
            box("CBoxDataBits")->setCurrentText("7");
            box("CBoxParity")->setCurrentText("Маркер");
            box("CBoxStopBits")->setCurrentText("1,5");
            box("CBoxFlow")->setCurrentText("Аппаратное");
            box("CBoxEcho")->setCurrentText("Есть, отбрасывать");
            // The click closes the dialog, so run() does not reject it again.
            button(c.press)->click();
        });
        EXPECT_EQ(confirmed, c.changed);
        if (!c.changed) {
            EXPECT_EQ(holder.CommCfg(), before);
            EXPECT_EQ(holder.StreamProtocol(), TStreamProtocol::spNone);
            EXPECT_EQ(holder.Echo(), AdapterEcho::Auto);
            continue;
        }
        // Each text maps to a setting: "Маркер" to pMark, "1,5" to sbOneAndHalf, "Аппаратное" to
        // hardware flow control, and "Есть, отбрасывать" to AdapterEcho::On. The CommConfig flags
        // get dcbParity set.
        EXPECT_EQ(holder.BaudRate(), 250000u);
        EXPECT_EQ(holder.ByteSize(), 7);
        EXPECT_EQ(holder.Parity(), TParity::pMark);
        EXPECT_EQ(holder.StopBits(), TStopBits::sbOneAndHalf);
        EXPECT_EQ(holder.StreamProtocol(), TStreamProtocol::spHardware);
        EXPECT_EQ(holder.Echo(), AdapterEcho::On);
        EXPECT_NE(holder.CommCfg().Flags & dcbParity, 0u);
    }
}

TEST_F(PortSettings, NoRateNoConfirm)
{
    run([&] {
        // An empty rate disables OK, and typing a rate enables it again. run() then rejects the
        // dialog, and its result is not checked.
        box("CBoxRate")->setEditText("");
        EXPECT_FALSE(button(QDialogButtonBox::Ok)->isEnabled());
        box("CBoxRate")->setEditText("9600");
        EXPECT_TRUE(button(QDialogButtonBox::Ok)->isEnabled());
    });
}

TEST_F(PortSettings, UntouchedFlowControlKeepsRS485Mode)
{
    // Confirming without touching the flow box must leave the RS-485 mode set.
    holder.SetRS485Mode(true);
    EXPECT_TRUE(run([&] { button(QDialogButtonBox::Ok)->click(); }));
    EXPECT_TRUE(holder.RS485Mode());
}

// RS-485 direction switching by the driver is the holder's RS-485 mode,
// shown as it is and changed by the box.
TEST_F(PortSettings, TheRS485BoxIsTheHoldersMode)
{
    for (const bool before : { false, true }) {
        holder.SetRS485Mode(before);
        // Starts opposite to before, so the EXPECT_EQ(shown, before) below passes only if the
        // checkbox was actually read.
        bool shown = !before;
        EXPECT_TRUE(run([&] {
            auto* rs485 = dialog.findChild<QCheckBox*>("ChBoxRS485");
            // ASSERT_NE inside the lambda only returns from the lambda, so the dialog is then
            // rejected by run().
            ASSERT_NE(rs485, nullptr);
            shown = rs485->isChecked();
            // Flipping the box and pressing OK must flip the holder's mode.
            rs485->setChecked(!before);
            button(QDialogButtonBox::Ok)->click();
        }));
        EXPECT_EQ(shown, before);
        EXPECT_EQ(holder.RS485Mode(), !before);
    }
}

} // namespace
