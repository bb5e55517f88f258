#include "app/TFormMain.h"

#include "app/HolderLine.h"

#include "commands/TFormDlg.h"
#include "commands/TFormLora.h"
#include "device/Tables.h"

namespace zor {

TFormMain::TFormMain(Platform platform)
    : ComPort(std::move(platform.ports))
    , loop_(platform.loop)
    , dialogs_(platform.dialogs)
    , windows_(platform.windows)
    , separator_(platform.separator)
    , line_(platform.loop, std::move(platform.linkPort))
    , selectedReads_(reading_, static_cast<work::ReadingWindow&>(*this), static_cast<CommandWindow&>(*this))
    , reading_(platform.loop, line_, static_cast<work::ReadingWindow&>(*this), selectedReads_,
          { Panel, Log, Trend, dialogs_, DevList_ }, WriteOp_)
    , overview_(
          platform.loop, line_, static_cast<work::OverviewWindow&>(*this), reading_, { DevList_, dialogs_ }, WriteOp_)
    , search_(platform.loop, line_, static_cast<work::SearchWindow&>(*this), selectedReads_,
          { DevList_, Log, platform.sys }, WriteOp_)
    , loss_(platform.loop, line_.Link(), static_cast<work::LossWindow&>(*this), Log, dialogs_, platform.proc)
    , decoder_(DevList_, DevTree, SelNode_, Panel, separator_)
    , settingsWrite_(*this, *this, { Panel, DevList_, DevTree, dialogs_, separator_ }, WriteOp_)
    , currentOutput_(*this, *this, Panel, DevList_)
    , formDlg_(std::make_unique<TFormDlg>(settingsWrite_, static_cast<CommandWindow&>(*this), dialogs_))
    , formLora_(std::make_unique<TFormLora>(
          static_cast<CommandBus&>(*this), static_cast<CommandWindow&>(*this), dialogs_, WriteOp_, settingsWrite_))
    , journal_(loop_,
          { DevList_, Panel, formLora_->Settings, [this] { return settingsWrite_.SpanValue(); }, dialogs_, *this,
              *this })
    , config_({ DevList_, Panel, formLora_->Settings, dialogs_, journal_, *this, *this, WriteOp_, separator_,
          [this](journal::Operation op) { settingsWrite_.WriteOptions(op); },
          [this] { settingsWrite_.WriteInterface(); } })
    , commission_(loop_, *this)
{
    journal_.Attach(platform.journal, platform.clock);
    SubscribeToPanelBlocks();
    // A successful span or function test takes its mark off the detector's
    // node; the other check's stays.
    journal_.OnRecord = [this](int64_t id, const journal::JournalRecord& r) {
        if (id > 0 && r.success
            && (r.kind == static_cast<int>(journal::Operation::Span)
                || r.kind == static_cast<int>(journal::Operation::FunctionTest)))
            for (forms::TreeNode* node : DevTree.allNodes())
                if (node->level() == 1 && node->overlayIndex() > 0 && DevList_.at(node->overlayIndex())
                    && DevList_.at(node->overlayIndex())->Serial == r.serial)
                    DevTree.setHint(node, journal_.CalibrationHint(r.serial));
        if (id == 0)
            Log.Add("Журнал: запись не сохранена (" + journal_.Store()->LastError() + ")");
    };
    // The link as the window description sets it up.
    TVSModbusRTU& link = line_.Link();
    link.SetPortName("COM1");
    link.SetBaudRate(TBaudRate::brCustom);
    link.SetBaudRateValue(19200);
    link.SetParity(TParity::pEven);
    link.SetHwFlow(THwFlowControl::hfNONE);
    link.SetPollingDelay(500);
    link.SetInputTimeout(500);
    link.SetResponseTimeout(50);
    link.SetOnPortLost([this](TVSCOM&) { loss_.PortLost(); });

    // The holder of the bus settings; its own port is never opened.
    ComPort.SetEnumPorts(ports::TEnumPorts::epFullPresent);
    ComPort.SetBaudRate(19200);
    ComPort.SetParity(ports::TParity::pEven);
    ComPort.SetStopBits(ports::TStopBits::sbOne);
    ComPort.SetByteSize(8);
    ComPort.SetStreamProtocol(ports::TStreamProtocol::spNone);
    ComPort.SetRS485Mode(false);
    ComPort.SetComPortNo(1);
    ComBox.SetResetOnChanged(false);
    ComBox.SetPortHolder(&ComPort);
    ComBox.OnChange = [this] { ComBoxChange(); };
    // A port listed as number 1 is what the window starts on; the link opens
    // it by its platform name. Without one nothing is chosen, and the first
    // command that needs the port says to pick one.
    link.SetPortName(ComPort.LinkName());

    line_.OnSent = [this] { ShowTx(); };
    line_.OnReceived = [this] { StatBar.setText(2, "Rx: " + std::to_string(line_.Exchange().RxCount())); };
    line_.OnHeard = [this] { loss_.Heard(); };
    line_.OnLog = [this](const std::string& text) { Log.Add(text); };
    line_.OnNotice = [this](const std::string& text) {
        Log.Add(text);
        SetStatus(text);
    };
    line_.LineFree = [this] { overview_.Look(); };
    // A search runs on through a write's time-out.
    line_.TimeOutsIgnored = [this] { return search_.Finding(); };
    TimerHint_ = loop_.createTimer();
    TimerHint_->setInterval(1);
    TimerHint_->setHandler([this] { TimerHintTimer(); });

    Panel.DevPanel.setEnabled(false);
    Panel.ActZero.setEnabled(false);
    Panel.ActCalb.setEnabled(false);
    Panel.ActInit.setEnabled(false);
    Panel.ActInit.setVisible(false);
}

TFormMain::~TFormMain()
{
    // The box must let go of the holder before the holder goes.
    ComBox.SetPortHolder(nullptr);
}

void TFormMain::FormCreate()
{
    DevTree.clear();
    // The counters read from the start, not only from the first request.
    StatBar.setText(1, "Tx: " + std::to_string(line_.Exchange().TxCount()));
    StatBar.setText(2, "Rx: " + std::to_string(line_.Exchange().RxCount()));
    PortCaption(ComBox.text(), line_.Link().BaudRateValue(), static_cast<int>(line_.Link().DataBits()) + 5,
        static_cast<int>(line_.Link().Parity()), static_cast<int>(line_.Link().StopBits()));
}

void TFormMain::PortCaption(const std::string& name, uint32_t baud, int dataBits, int parity, int stopBits)
{
    StatBar.setText(0, name + ": " + work::LineCaption(baud, dataBits, parity, stopBits));
}

void TFormMain::ComBoxChange()
{
    const bool reading = ReadingShown();
    PortCaption(ComBox.text(), ComPort.BaudRate(), ComPort.ByteSize(), static_cast<int>(ComPort.Parity()),
        static_cast<int>(ComPort.StopBits()));
    line_.Link().Close();
    // The link opens the chosen entry by its platform name: the adapter's
    // stable name, or its device path.
    const bool other = line_.Link().PortName() != ComPort.LinkName();
    line_.Link().SetPortName(ComPort.LinkName());
    // Another adapter may or may not echo.
    if (other)
        line_.NewPort();
    line_.ApplyEcho(ComPort.Echo());
    // A lost port is not waited for once a port is chosen in the list.
    loss_.ForgetLoss();
    if (other)
        LinkChanged();
    ReadOnNewLink(reading);
}

void TFormMain::bCfgClick(ports::LineSettingsDialog& dialog)
{
    const bool reading = ReadingShown();
    const ports::CommConfig before = ComPort.CommCfg();
    const ports::AdapterEcho echo = ComPort.Echo();
    ComPort.ConfigDialog(dialog); // confirmed or not, the settings are copied
    PortCaption(ComBox.text(), ComPort.BaudRate(), ComPort.ByteSize(), static_cast<int>(ComPort.Parity()),
        static_cast<int>(ComPort.StopBits()));
    line_.Link().Close();
    ApplyToLink();
    // Another echo setting is another way of hearing the line: the detector
    // is read again (and the echo found out) before anything is written.
    if (ComPort.CommCfg() != before || ComPort.Echo() != echo)
        LinkChanged();
    ReadOnNewLink(reading);
}

void TFormMain::ApplyToLink()
{
    line_.ApplyLineSettings(ComPort.BaudRate(), ComPort.ByteSize(), LinkParity(ComPort.Parity()),
        LinkStopBits(ComPort.StopBits()), ComPort.RS485Mode(), ComPort.Echo());
}

void TFormMain::ReopenLink(uint32_t baud, TParity parity, TStopBits stopBits)
{
    line_.Link().Close();
    line_.Link().SetBaudRateValue(baud);
    line_.Link().SetParity(parity);
    line_.Link().SetStopBits(stopBits);
    loss_.OpenLink();
}

void TFormMain::ReopenBusLine()
{
    ReopenLink(ComPort.BaudRate(), LinkParity(ComPort.Parity()), LinkStopBits(ComPort.StopBits()));
}

void TFormMain::FormClose()
{
    // A detector left with its output fixed would hold the alarm system on
    // a test current after the tool is gone: asked while the link is there,
    // a search stopped first.
    search_.Close();
    if (WriteOp_ == woNone && line_.Link().Connected())
        currentOutput_.Closing();
    // Nothing else is offered to a window that closes; what the journal
    // waits for will not come.
    journal_.Ended(false, "Операция прервана: программа закрыта");
    journal_.Flush();
    line_.Link().Close();
    loss_.ForgetLoss();
    DevList_.freeAll();
}

uint8_t TFormMain::SelAddr() const
{
    return SelNode_ ? static_cast<uint8_t>(SelNode_->overlayIndex()) : 0;
}

void TFormMain::Message(const std::string& text)
{
    dialogs_.inform(forms::DialogOwner::Main, text);
}

bool TFormMain::Ask(const std::string& text, forms::MessageButtons buttons)
{
    return dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Confirmation, text, buttons)
        == forms::Answer::Yes;
}

void TFormMain::ActFindExecute()
{
    // A search empties the tree: a detector left with its output fixed is
    // offered the end of its mode while it can still be written to.
    if (!search_.Finding() && WriteOp_ == woNone && line_.Link().Connected())
        currentOutput_.Closing();
    search_.ActFindExecute();
}

void TFormMain::BtFindClick()
{
    if (search_.Finding())
        search_.ActStopExecute();
    else
        ActFindExecute();
}

} // namespace zor
