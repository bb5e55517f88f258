#pragma once
// Losing the port and getting it back, and opening it for a command. A lost
// port (hang-up, I/O error, device gone, or udev removing the node the link
// holds) ends what runs on it at once, as "Стоп" and the write time-out
// would, and the technician is told once which port it was. While it is
// away it is tried again; when the same port is back the link reopens with
// the line settings it had and automatic reading goes on; the link is told
// restored when something answers on it. It reaches the window through
// LossWindow.

#include "forms/Dialogs.h"
#include "link/TVSModbusRTU.h"
#include "logs/ExchangeLog.h"
#include "ports/PortEvent.h"
#include "runtime/EventLoop.h"
#include "work/LinkWatch.h"

#include <cstdint>
#include <string>

namespace zor::work {

// What the loss of the port needs of the main window.
class LossWindow {
public:
    virtual ~LossWindow() = default;
    // The loss ends the search, automatic reading and the one-shot re-read,
    // and marks what the panel and the overview show; true when automatic
    // reading was on.
    virtual bool StopForLoss() = 0;
    // A write in flight ends as its time-out would; true when one did.
    virtual bool EndWriteForLoss() = 0;
    // The port is back: the closing a failed write owes goes first, then
    // automatic reading that the loss stopped (readAgain), then the offer to
    // end a current output left fixed.
    virtual void PortBack(bool readAgain) = 0;
    // Automatic reading is on, as its button shows.
    virtual bool ReadingShown() const = 0;
    virtual void SetStatus(const std::string& text) = 0;
};

class LinkLoss {
public:
    LinkLoss(EventLoop& loop, TVSModbusRTU& link, LossWindow& window, logs::ExchangeLog& log, forms::Dialogs& dialogs,
        std::string proc);
    LinkLoss(const LinkLoss&) = delete;
    LinkLoss& operator=(const LinkLoss&) = delete;

    // How often a lost port is tried again while it is away; a port that
    // fails again right after reopening is tried at twice the interval each
    // time, up to the longest.
    static constexpr uint32_t kRegainCheckMs = 1000;
    static constexpr uint32_t kRegainLongestMs = 32000;
    // A loss this soon after reopening, with no answer between, is the same
    // fault again.
    static constexpr uint32_t kRelapseMs = 5000;

    // The link lost its port: it is closed; reading, search and a write in
    // flight end at once; the technician is told which port.
    void PortLost();
    // A serial port came or went: the removal of the port the link holds is
    // a loss, the return of a lost port reopens it.
    void PortChanged(const ports::PortEvent& event);
    // For a command that needs the port: reopens a closed link, or tells why
    // it cannot (message box and log) and returns false.
    bool LinkReady();
    bool OpenLink();
    // Why the link did not open, with the system's facts that explain it.
    std::string OpenFailureText() const;
    // A port is chosen in the list: a lost one is no longer waited for.
    void ForgetLoss();
    // Something answered a request on the link.
    void Heard()
    {
        if (w_.onTrial)
            LinkHeard();
    }
    // The name of the lost port; empty while the link is not lost.
    const std::string& Lost() const { return w_.lost; }

private:
    void TryRegain();
    void Regained(bool resumeReading);
    // Something answered on the link: a port that was failing is back.
    void LinkHeard();
    void Unquiet();
    void Refuse(const std::string& text);

    EventLoop& loop_;
    TVSModbusRTU& link_;
    LossWindow& window_;
    logs::ExchangeLog& log_;
    forms::Dialogs& dialogs_;
    LinkWatch w_;
};

} // namespace zor::work
