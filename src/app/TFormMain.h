#pragma once
// The main window's logic, free of Qt: its state, actions, timers and status
// bar; the reads it issues through the line's owner (bus::BusMaster, which
// holds the link), answered to SelectedReads and shown here (ShowRead); the
// device tree and the selection. The
// commands that change a detector are objects of their own (src/commands),
// which answer for their own writes and reach the bus and the window through
// the two interfaces the window implements; their handlers, named as the
// technicians' documentation names them, stay here. What runs on the line
// (src/work) is reached through Search(), ReadCycle(), Turns(), Loss() and
// Commission(); each owns the models it switches (the search's, automatic
// reading's and the overview's buttons, the overview's rows), and the view
// binds to those models and handlers there. The Qt view renders the public
// models and forwards the user's gestures to the handlers; tests call the
// same handlers.

#include "app/ConfigCommands.h"
#include "app/LineMemory.h"
#include "app/ServiceJournal.h"
#include "app/WindowHost.h"
#include "bus/BusMaster.h"
#include "commands/CommandHost.h"
#include "commands/CurrentOutput.h"
#include "commands/SettingsWrite.h"
#include "device/Decoder.h"
#include "device/DevicePanel.h"
#include "device/DeviceTable.h"
#include "device/Registers.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"
#include "forms/Dialogs.h"
#include "forms/TreeView.h"
#include "link/TVSModbusRTU.h"
#include "logs/ExchangeLog.h"
#include "logs/TrendRecorder.h"
#include "ports/PortEvent.h"
#include "ports/TPortBox.h"
#include "ports/TPortHolder.h"
#include "runtime/EventLoop.h"
#include "work/Commissioning.h"
#include "work/DeviceSearch.h"
#include "work/FunctionTest.h"
#include "work/LinkLoss.h"
#include "work/OverviewTurns.h"
#include "work/PanelBlockDecoded.h"
#include "work/PeriodicReading.h"
#include "work/SearchOptions.h"
#include "work/SearchPlan.h"
#include "work/SelectedReads.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zor {

class TFormDlg;
class TFormLora;
class NetworkPortDialog;

enum class MouseButton { Left, Right, Middle };

class TFormMain final : private CommandBus,
                        private CommandWindow,
                        private work::ReadingWindow,
                        private work::OverviewWindow,
                        private work::SearchWindow,
                        private work::LossWindow,
                        private work::CommissionWindow {
public:
    struct Platform {
        EventLoop& loop;
        forms::Dialogs& dialogs;
        WindowHost& windows;
        // The backend of the Modbus link's serial port.
        std::unique_ptr<SerialPort> linkPort;
        // Where the port catalogue comes from.
        std::unique_ptr<ports::PortProvider> ports;
        // The user's decimal separator.
        char separator = ',';
        // Where the running programs are seen (brltty, ModemManager, the
        // holder of a busy port).
        std::string proc = "/proc";
        // Where the adapters' latency timers are seen.
        std::string sys = "/sys";
        // The service journal and the clock its records are stamped by;
        // without them no journal is kept.
        journal::JournalStore* journal = nullptr;
        const journal::WallClock* clock = nullptr;
    };

    explicit TFormMain(Platform platform);
    ~TFormMain();
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    // ---- Window life ---------------------------------------------------
    void FormCreate();
    void FormClose();
    void bCfgClick(ports::LineSettingsDialog& dialog);
    // "Сетевой порт...": lists the bus the technician names by host, port
    // and mode and chooses it; the address is offered again the next time.
    void NetPortClick(NetworkPortDialog& dialog);
    // Lists a port the platform does not (a pseudo-terminal, a network bus)
    // and chooses it. A network bus with no description is described by its
    // mode.
    void UsePort(const std::string& name, const std::string& description);

    // ---- Requests ------------------------------------------------------
    void ReadHolding(uint8_t address, uint8_t start, uint8_t count);
    void ReadInput(uint8_t address, uint8_t offset, uint8_t count);

    // ---- The line ------------------------------------------------------------
    // The line's owner: the Modbus link, the request outstanding and whose
    // answer comes back.
    bus::BusMaster& Line() { return line_; }

    // ---- What runs on the line: the view binds to their models and handlers
    // The search: its plan, options, timer, button and "Стоп"; "Найти"
    // starts here, after the window's part.
    work::DeviceSearch& Search() { return search_; }
    void ActFindExecute();
    // The button bar's BtFind: "Найти" here, "Стоп" the search's.
    void BtFindClick();
    // The bus settings were switched to those a search found detectors at
    // (the view keeps them for the next run).
    std::function<void()> OnLineChosen;
    // Automatic reading: "Читать", "Стоп", its button and its timers.
    work::PeriodicReading& ReadCycle() { return reading_; }
    // The bus overview: its rows, "Обзор", "Стоп" and its button. "Обзор"
    // reads the detectors of the tree in turn, giving way to everything else
    // on the line.
    work::OverviewTurns& Turns() { return overview_; }
    // The port lost and back, and opening it for a command.
    work::LinkLoss& Loss() { return loss_; }

    // ---- Tree --------------------------------------------------------------
    // node: the node whose icon or label lies under the press, null when the
    // press was elsewhere (indentation, expand button, empty area).
    void DevTreeMouseDown(MouseButton button, forms::TreeNode* node);
    void DevTreeDblClick();
    // A double click on the row of the detector at address: selected and
    // read, as by a double click in the tree.
    void OverviewRowDblClick(uint8_t address);

    // ---- Log and help ----------------------------------------------------------
    void ActSaveToFileExecute();
    void ActHelpExecute();

    // ---- Units ---------------------------------------------------------------------------
    void CBoxUnitChange();

    // ---- Commands that change a detector (Commands.cpp: each forwards) ------------------
    // Settings write sequence.
    void ActWriteAddrExecute();
    void ActWriteOptExecute();

    // Calibration.
    void ActZeroExecute();
    void ActCalbExecute();
    void ActInitExecute();
    bool ApplySpan(float x);

    // Current output.
    void RBt01mAClick();
    void RBt04mAClick();
    void RBt20mAClick();
    void ActWriteCurrExecute();
    void ChBoxCurrFixClick();

    // LoRa.
    void N11Click();

    // ---- Function test with test gas (FunctionTestSide.cpp) ----------------------------------------------
    // "Проверка газом...": sets the test up for the selected detector as last
    // read, the technician asked for first when none is set, and switches
    // automatic reading on, when it was off, until the window closes: the
    // test starts from a reading taken just now. False when refused
    // (nothing selected, not read, a write or a test running), the window
    // then does not open.
    bool ActFunctionTestExecute();
    // Sets the test up again (the cylinder or the criteria changed); the
    // reason it cannot run, empty when it can.
    std::string FunctionTestPrepare();
    // "Пуск": the clock starts and the gas is applied next, when the
    // detector has just read clean air and the technician, asked about a
    // cylinder past its day ("Нет" the default), goes on. False otherwise,
    // the test saying why.
    bool FunctionTestStart();
    // "Газ снят".
    void FunctionTestRemoved();
    // The window is to close: a test under way asks first whether to cut it
    // off ("Нет" the default); false: it stays open.
    bool FunctionTestMayClose();
    // The window closes: a test under way ends with what it has shown, and
    // reading the test switched on goes off, unless the span calibration
    // offered follows: it goes on with the reading.
    void FunctionTestClose(bool spanFollows = false);
    // The function test of the selected detector, as it stands.
    work::FunctionTest& Test() { return functionTest_; }
    // What keeps the test from starting now; empty when "Пуск" may start it.
    std::string FunctionTestStartProblem() const { return functionTest_.StartProblem(loop_.tickCount()); }
    const std::string& FunctionTestProblem() const { return functionTestProblem_; }

    // The detector's configuration (ConfigCommands): the view binds to its
    // menu's actions and their handlers.
    ConfigCommands& Config() { return config_; }
    // "Ввод в эксплуатацию..." (Commissioning; its side of the window in
    // CommissionSide.cpp).
    work::Commissioning& Commission() { return commission_; }

    // ---- The serial link: loss, regain, open errors, stale readings -----------------------------
    // A serial port came or went (the hot-plug monitor): the port list is
    // rebuilt, the removal of the port the link holds is a loss, the return
    // of a lost port reopens it.
    void PortChanged(const ports::PortEvent& event)
    {
        ComBox.WMDeviceChange(event.change);
        loss_.PortChanged(event);
    }
    // The port and line settings kept across runs, and taking them back at
    // start: an absent port is not chosen.
    LineMemory RememberedLine() const;
    void RecallLine(const LineMemory& line);

    // ---- Models the view renders ------------------------------------------------------------
    forms::Action ActSaveToFile { "Сохр.", "Сохранить лог в файл" };
    forms::Action ActHelp { "Помощь", "" };
    forms::Label FindPanel { "                      MODBUS RTU" };
    forms::Label NodeMenuItem { "Настройки LoRa" }; // N11 of MenuLora
    forms::Label bCfgHint { "Изменить настройки" };
    forms::TreeView DevTree;
    forms::StatusBar StatBar { { 300, 90, 90, 50 } };
    DevicePanel Panel;
    logs::ExchangeLog Log;
    // The concentration of each detector read automatically, over time.
    logs::TrendRecorder Trend;
    // Raised each time the selected detector's panel block has been decoded
    // into the panel (zor-cli prints the values from there).
    work::PanelBlockDecoded& PanelBlocks() { return panelBlocks_; }
    // The window's banner while a detector's current output is fixed.
    forms::Label& CurrFixBanner() { return currentOutput_.Banner; }

    ports::TPortHolder ComPort;
    ports::TPortBox ComBox;

    // The service journal: a record of each operation that changed a detector.
    ServiceJournal& Journal() { return journal_; }

    TFormDlg& FormDlg() { return *formDlg_; }
    TFormLora& FormLora() { return *formLora_; }

    // ---- State, read by the view and the tests ---------------------------------------------------
    const DeviceTable& DevList() const { return DevList_; }
    forms::TreeNode* SelNode() const override { return SelNode_; }
    TWriteOp WriteOp() const { return WriteOp_; }
    bool Updating() const override { return Updating_; }
    char Separator() const { return separator_; }

private:
    void ComBoxChange();
    // Status panel 0: "name: rate / bits-parity-stop".
    void PortCaption(const std::string& name, uint32_t baud, int dataBits, int parity, int stopBits);
    void ReopenLink(uint32_t baud, TParity parity, TStopBits stopBits) override;
    bool LinkOpen() const override { return line_.Connected(); }
    void RemoveDevice(uint8_t address, forms::TreeNode* node) override;
    bool Finding() const override { return search_.Finding(); }
    bool ReadBusy() const override { return reading_.ReadBusy(); }
    // For a command that needs the port: reopens a closed link, or tells why
    // it cannot (message box and log) and returns false.
    bool LinkReady() override { return loss_.LinkReady(); }
    // The function test's record, once it has its verdict.
    void RecordFunctionTest();
    // The bus address of the selected device, 0 without one.
    uint8_t SelAddr() const override;
    void ShowTx();
    // A holding block, the gas input register, a single-register write.
    void ReadBlock(uint8_t address, RegBlock block);
    void ReadGas(uint8_t address);
    // A read sent while a write operation runs would purge the echo its
    // chain waits for, or come back under the read's tag, and the operation
    // would never end: a read the user asks for then is refused with a word.
    bool RefuseWhileWriting(forms::DialogOwner owner = forms::DialogOwner::Main) override;
    // Waits while a read of the read cycle is outstanding, at most
    // PeriodicReading::kReadWaitMs; a read that never got its answer is then
    // given up.
    void WaitReadIdle() override { reading_.WaitReadIdle(); }
    void Message(const std::string& text) override;
    bool Ask(const std::string& text, forms::MessageButtons buttons) override;
    void SetStatus(const std::string& text) override { StatBar.setText(3, text); }
    void RemoveAllDevices();
    // The search's side of the window.
    void SearchStarts() override;
    void AddDevice(uint8_t address, int32_t serial) override;
    // A search across line settings has ended: the bus settings are back,
    // and the technician is offered the settings most detectors answered at.
    void EndSweep(const std::vector<work::FoundAt>& found, bool whole) override;
    void SearchEnded() override { reading_.SearchEnded(); }
    // A read's answer decoded into the panel, the LoRa window or the journal
    // (Selection.cpp).
    void ShowRead(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void ReadHandled() override;
    // Who asks for a read: the search's probe while it runs.
    bus::Asker Reader() const { return search_.Finding() ? bus::Asker::Probe : bus::Asker::Read; }
    // Who answers for it: a read sent while a search runs is one of the
    // search's probes.
    bus::Answerer& ReadAnswerer() { return search_.Finding() ? static_cast<bus::Answerer&>(search_) : selectedReads_; }
    // The bus as the commands use it (Requests.cpp).
    bool WriteRegister(bus::Answerer& answerer, uint8_t address, uint16_t reg, const std::optional<std::string>& status,
        uint16_t timeoutMs, uint16_t value, const std::function<bool()>& beforeSend = {}) override;
    void SendStep(bus::Answerer& answerer, uint8_t address, uint16_t reg, uint16_t value, uint16_t timeoutMs) override;
    void SendBlock(bus::Answerer& answerer, uint8_t address, uint8_t start, const uint16_t* data, uint8_t count,
        uint16_t timeoutMs) override;
    void StopTimeOut() override;
    void WaitWriteEnded() override;
    void KeepWaiting() override;
    void AddLog(const std::string& text) override { Log.Add(text); }
    // The link back at the bus settings held by ComPort.
    void ReopenBusLine() override;
    // The window as the commands use it (Commands.cpp).
    bool LoraRead() const override { return LoraRead_ && OnThisLink(); }
    void SetUpdating(bool on) override { Updating_ = on; }
    bool Reading() const override { return reading_.On(); }
    void HoldReading() override { reading_.Hold(); }
    void ReadLoraBlock() override;
    void RenameNode(forms::TreeNode* node, uint8_t address, int32_t serial) override;
    void ShowConcentrationDialog() override;
    void CloseConcentrationDialog() override;
    OperationRecorder& Recorder() override { return journal_; }
    // What follows a command's write answered, refused or timed out
    // (Commands.cpp).
    void RecordRefusal(uint8_t code) override;
    void WriteTimedOut() override;
    void WriteHandled(bool readBack) override;
    // After an operation's end has been handled: the one read the journal
    // asks for when no read follows (follows) to show the values after.
    void JournalRead(bool follows);
    // The bus settings held by ComPort copied into the link.
    void ApplyToLink();

    // Puts the read timer back as it was before a question or a wait,
    // unless the port was lost meanwhile.
    void ResumeReading(bool wasOn) override { reading_.ResumeReading(wasOn); }
    // The window's side of a lost port (LinkChange.cpp).
    bool StopForLoss() override;
    bool EndWriteForLoss() override;
    void PortBack(bool readAgain) override;
    bool ReadingShown() const override { return reading_.ReadingShown(); }
    std::string OpenFailureText() const override { return loss_.OpenFailureText(); }

    // ---- Whose values the window holds and sends (Selection.cpp) -------------------
    // Makes node the selected device, or none: what the panel shows is then
    // another device's, values typed and not written are dropped, and the
    // concentration dialog, set up for the device before, closes.
    void SelectNode(forms::TreeNode* node);
    // After an answer of the selected device has been decoded into the panel:
    // a whole panel block raises PanelBlocks.
    void PanelDecoded(uint8_t function, int32_t tag, int count);
    // The window's own parts that follow the readings subscribe.
    void SubscribeToPanelBlocks();
    work::PanelBlockDecoded panelBlocks_;
    // With a device selected whose values were not read since it was
    // selected (read false), tells the technician to read it first and
    // returns true: the command that would send them is refused.
    bool RefuseUnread(bool read, forms::DialogOwner owner = forms::DialogOwner::Main) override;
    bool PanelRead() const override { return !Panel.OtherDevice.on(); }
    // The link changed (LinkChange.cpp): what was read before is not this
    // link's until read again.
    void LinkChanged();
    // Automatic reading that was on goes on at once on the new link.
    void ReadOnNewLink(bool reading);
    // The selected detector's last panel block carried its record's serial
    // number; told once when another detector answers at its address.
    bool SerialAnswered();
    // The selected detector was found or last answered with its serial on
    // the link as it is now.
    bool OnThisLink() const;
    forms::TreeNode* StrangerTold_ = nullptr;
    // Changes of the link since start.
    uint32_t LinkCount_ = 0;
    void CaptionSelected() override;
    void TimerHintTimer();
    // The LoRa window holds the whole block of the selected device, read since
    // it was selected; until then its values are a device's read before, or
    // none read at all.
    bool LoraRead_ = false;
    // The LoRa block read outstanding is the journal's: its answer goes to the
    // journal alone and leaves the LoRa window as it is.
    bool JournalLoraRead_ = false;
    forms::TreeNode* HintNode_ = nullptr; // told to use a newer tool since selected
    bool GasRead_ = false; // the selected device's gas read since it was selected
    // Automatic reading was switched on for the function test and goes off
    // with its window.
    bool functionTestReads_ = false;
    std::unique_ptr<Timer> TimerHint_; // the newer-tool hint, once an answer is handled

    EventLoop& loop_;
    // The window's boxes, counted: one at a time.
    forms::CountedDialogs dialogs_;
    WindowHost& windows_;
    char separator_;

    DeviceTable DevList_;
    std::array<forms::TreeNode*, 4> ModelNode_ {};
    forms::TreeNode* SelNode_ = nullptr;
    forms::TreeNode* ClickNode_ = nullptr;
    // The network bus last named in "Сетевой порт...".
    std::string NetPort_;
    TWriteOp WriteOp_ = woNone;
    bool Updating_ = false;
    // The line: every request goes out through it.
    bus::BusMaster line_;
    // The answerer of the window's own reads, and of what the search and
    // automatic reading leave.
    work::SelectedReads selectedReads_;
    work::PeriodicReading reading_;
    work::OverviewTurns overview_;
    work::DeviceSearch search_;
    work::LinkLoss loss_;

    Decoder decoder_;
    SettingsWrite settingsWrite_;
    CurrentOutput currentOutput_;
    std::unique_ptr<TFormDlg> formDlg_;
    std::unique_ptr<TFormLora> formLora_;
    ServiceJournal journal_;
    work::FunctionTest functionTest_;
    std::string functionTestProblem_;
    ConfigCommands config_;
    // Commissioning's side of the window (CommissionSide.cpp).
    void ProbeSerial(uint8_t address, bus::Answerer& answerer) override;
    const bus::LinkFigures& Figures(uint8_t address) const override { return line_.Exchange().Figures(address); }
    const DeviceTable& Devices() const override { return DevList_; }
    bool MayAsk() const override;
    void TakeNew(uint8_t address, int32_t serial) override;
    void DropNew(uint8_t address) override;
    bool SelectedRead(uint8_t address) const override;
    void ReadSelected() override;
    uint32_t PanelReads() const override { return PanelReads_; }
    bool WriteTemplate(const config::Configuration& templ) override;
    void WriteAddress(uint8_t address) override;
    bool Written() const override { return settingsWrite_.Written(); }
    journal::JournalStore* Store() const override { return journal_.Store(); }
    // Panel blocks of the selected detector decoded since start.
    uint32_t PanelReads_ = 0;
    work::Commissioning commission_;
};

} // namespace zor
