#include "work/SelectedReads.h"

#include "device/Device.h"
#include "device/Registers.h"

namespace zor::work {

SelectedReads::SelectedReads(
    DeviceSearch& search, PeriodicReading& reading, ReadingWindow& window, CommandWindow& refusals)
    : search_(search)
    , reading_(reading)
    , window_(window)
    , refusals_(refusals)
{
}

void SelectedReads::Answer(const bus::BusRequest& request, const uint16_t* values, int count)
{
    if (search_.Finding()) {
        if (count == ProbeBlock.count && request.function == FnReadHolding)
            search_.Found(request.address, SerialNumber(values[0], values[1]));
        return;
    }
    window_.ShowRead(request, values, count);
    reading_.Chain();
    window_.ReadHandled();
}

void SelectedReads::Refused(const bus::BusRequest&, uint8_t code)
{
    refusals_.RecordRefusal(code);
}

bool SelectedReads::TakesLate(const bus::BusRequest& request) const
{
    return request.asker == bus::Asker::Probe && search_.Finding();
}

void SelectedReads::Late(const bus::BusRequest& request, const uint16_t* values, int)
{
    search_.Found(request.address, SerialNumber(values[0], values[1]));
}

} // namespace zor::work
