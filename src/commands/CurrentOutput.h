#pragma once
// The current-output adjust mode: the device drives a test current of 1, 4
// or 20 mA and takes back the current the technician measured. Each command
// is one single write outside any write operation, answered here. While a
// detector's output is fixed the alarm system gets a test current, not the
// reading: the mode is entered only after a question, the window says
// which detectors are in it (Banner), and leaving a detector (another
// selected, the window closed, the link lost and back) offers to end it.

#include "bus/BusMaster.h"
#include "commands/CommandHost.h"
#include "device/DevicePanel.h"
#include "device/DeviceTable.h"
#include "forms/Controls.h"

#include <cstdint>
#include <map>
#include <string>

namespace zor {

class CurrentOutput : private bus::Answerer {
public:
    CurrentOutput(CommandBus& bus, CommandWindow& window, DevicePanel& panel, const DeviceTable& devices);
    CurrentOutput(const CurrentOutput&) = delete;
    CurrentOutput& operator=(const CurrentOutput&) = delete;

    // The test current chosen in the panel's radio buttons.
    void Drive1mA();
    void Drive4mA();
    void Drive20mA();
    // The current measured at the test point, in the panel's edit.
    void WriteMeasured();
    // The adjust mode's check box: the device enters or leaves the mode.
    void FixChanged();

    // A panel block of the selected device, at address, was decoded: the
    // check box can be used, and the device's adjust mode is as it says.
    void Decoded(uint8_t address);
    // Another device is about to be selected.
    void Leaving();
    // The window closes, or a search lets go of the tree: each detector
    // left fixed is offered, and the writes are answered before the port
    // closes or the search starts.
    void Closing();
    // The link was lost, and is back: the offer waits for the link.
    void LinkLost();
    void LinkBack();
    // The device at address moved or left the tree: the interface write
    // that moves a detector takes it out of the adjust mode, and its next
    // read says where it stands.
    void Moved(uint8_t address) { Fixed(address, "", false); }

    // "Токовый выход зафиксирован: …" while a detector's output is fixed,
    // empty otherwise.
    forms::Label Banner;

    static constexpr const char* TextEnter
        = "Токовый выход будет зафиксирован: система сигнализации получит испытательный ток. Продолжить?";

private:
    // The echo of a command, or of the measured current (which ends the
    // trim's record); a refusal is left to the time-out, which ends the
    // write.
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Refused(const bus::BusRequest& request, uint8_t code) override;
    void TimedOut(const bus::BusRequest& request) override;
    void Drive(uint16_t command, const std::string& status);
    // Asks to end the adjust mode of the detector at address; on "Да" the
    // write goes out. True when it went out.
    bool OfferToLeave(uint8_t address);
    // Offers it to each detector left fixed, one write answered at a time.
    void OfferEach();
    void Fixed(uint8_t address, const std::string& name, bool on);

    // The detectors whose output is fixed, by address, with their names.
    std::map<uint8_t, std::string> fixed_;
    bool offerOnReturn_ = false;

    CommandBus& bus_;
    CommandWindow& window_;
    DevicePanel& panel_;
    const DeviceTable& devices_;
};

} // namespace zor
