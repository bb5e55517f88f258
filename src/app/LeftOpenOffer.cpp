/*
 * Watches decoded panel blocks of the selected detector and, when its state register shows write
 * permission open, asks once per serial number whether to close it. The question is put off by a
 * timer until no other box is open. It is dropped if the selection, device or panel read changed
 * meanwhile. On yes, and if the recorder proceeds, the closing write goes out on the bus, and its
 * journal record begins just before. The echo confirms the record; refusal and time-out go to the
 * window.
 */
#include "app/LeftOpenOffer.h"

#include "device/Registers.h"
#include "journal/JournalRecord.h"

#include <string>

namespace zor {

namespace {
// How long the closing write waits for its echo.
constexpr uint16_t kTimeoutMs = 1500;
} // namespace

LeftOpenOffer::LeftOpenOffer(Parts parts)
    : p_(std::move(parts))
    , timer_(p_.loop.createTimer())
{
    // One millisecond puts Ask on a later turn of the loop, outside the decoding that triggered
    // it.
    timer_->setInterval(1);
    timer_->setHandler([this] { Ask(); });
}

void LeftOpenOffer::Decoded(uint8_t address)
{
    const TDevice* dev = p_.devices.at(address);
    if (!dev)
        return;
    // A different serial at the address, or after reselection, clears asked_ so the new detector
    // can be asked.
    if (dev->Serial != serial_) {
        serial_ = dev->Serial;
        asked_ = false;
    }
    // Set before the box is shown, so repeated reads of the same open detector do not queue the
    // question again.
    if (asked_ || !(dev->Regs[RegState] & WritePermissionOpen))
        return;
    asked_ = true;
    address_ = address;
    timer_->setInterval(1);
    timer_->setEnabled(true);
}

void LeftOpenOffer::Ask()
{
    // One box at a time: the question waits for another box to close.
    if (p_.dialogs.boxOpen()) {
        // The timer stays enabled and polls at the box-wait interval until the other box closes.
        timer_->setInterval(forms::BoxWaitMs);
        return;
    }
    timer_->setEnabled(false);
    const TDevice* dev = p_.devices.at(address_);
    // If the detector, selection or panel changed while waiting, the question is dropped; asked_
    // stays set, so it is not put again for this serial.
    if (!dev || dev->Serial != serial_ || p_.window.SelAddr() != address_ || !p_.window.PanelRead())
        return;
    if (p_.dialogs.message(forms::DialogOwner::Main, forms::MessageKind::Confirmation,
            "Прибор № " + journal::SerialText(serial_) + " оставлен в режиме записи. Закрыть режим записи?",
            forms::MessageButtons::YesNo)
            != forms::Answer::Yes
        || !p_.recorder.Proceed(forms::DialogOwner::Main) || p_.window.SelAddr() != address_)
        return;
    // Its record goes in just before the write goes out.
    p_.bus.WriteRegister(
        *this, address_, RegState, std::string(kClosingStatus), kTimeoutMs, WritePermissionClosed, [this] {
            // The callback returns false when the journal does not begin the ClosePermission
            // record; otherwise it marks the closing step and returns true.
            if (!p_.recorder.Began(
                    journal::Operation::ClosePermission, address_, { { RegState, WritePermissionClosed } }))
                return false;
            p_.recorder.Stepped(kClosingStatus);
            return true;
        });
}

void LeftOpenOffer::Answer(const bus::BusRequest&, const uint16_t*, int)
{
    // The echo confirms the open record before the status is cleared and the write is marked
    // handled.
    p_.recorder.Confirmed();
    p_.window.SetStatus("");
    p_.window.WriteHandled(false);
}

void LeftOpenOffer::Refused(const bus::BusRequest&, uint8_t code)
{
    // Only the refusal is recorded here; the write's end is left to TimedOut.
    p_.window.RecordRefusal(code);
}

void LeftOpenOffer::TimedOut(const bus::BusRequest&)
{
    p_.window.WriteTimedOut();
    p_.window.WriteHandled(false);
}

} // namespace zor
