/*
 * Passes on the answers to the window's own reads: the window shows the values, periodic reading
 * chains its next step, and only then is the read marked handled; a refused read's code is
 * recorded.
 */
#include "work/SelectedReads.h"

namespace zor::work {

SelectedReads::SelectedReads(PeriodicReading& reading, ReadingWindow& window, CommandWindow& refusals)
    : reading_(reading)
    , window_(window)
    , refusals_(refusals)
{
}

void SelectedReads::Answer(const bus::BusRequest& request, const uint16_t* values, int count)
{
    window_.ShowRead(request, values, count);
    reading_.Chain();
    window_.ReadHandled();
}

void SelectedReads::Refused(const bus::BusRequest&, uint8_t code)
{
    refusals_.RecordRefusal(code);
}

} // namespace zor::work
