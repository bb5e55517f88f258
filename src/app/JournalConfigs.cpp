// The configurations the journal keeps of each detector: as found before an
// operation of the tool, as left after it, saved to a file, and found changed
// by something other than this tool.

#include "app/ServiceJournal.h"
#include "config/ConfigText.h"

namespace zor {

// Returns false without keeping anything when there is no store or clock. Success means the store
// returned a positive value. Notify runs either way, after any store attempt.
bool ServiceJournal::KeepConfig(
    journal::KeptState state, const config::Configuration& c, int64_t record, const std::string& file)
{
    if (!store_ || !clock_)
        return false;
    const journal::WallTime now = clock_->now();
    // The leading 0 and the trailing empty field are left for the store to fill. The configuration
    // is stored as its text form, tied to the journal record id and the file, if any.
    const bool ok = store_->Keep({ 0, c.Serial, now.unixTime, journal::LocalText(now), state, record, config::ToText(c),
                        file, {} })
        > 0;
    Notify();
    return ok;
}

std::optional<journal::KeptConfig> ServiceJournal::LastKept(
    int32_t serial, std::initializer_list<journal::KeptState> states) const
{
    // Without a store there is nothing to search, so no configuration is returned.
    return store_ ? store_->LastKept(serial, states) : std::nullopt;
}

std::optional<journal::KeptConfig> ServiceJournal::LastKeptHere(
    int32_t serial, std::initializer_list<journal::KeptState> states) const
{
    return store_ ? store_->LastKeptHere(serial, states) : std::nullopt;
}

journal::WallTime ServiceJournal::Now() const
{
    // Without a journal a configuration still says when it was read.
    return clock_ ? clock_->now() : journal::SystemClock().now();
}

std::string ServiceJournal::NowText() const
{
    return journal::LocalText(Now());
}

void ServiceJournal::KeepFound()
{
    // The found configuration carries the record's own time and the LoRa settings read with it, so
    // it matches the moment the operation began.
    KeepConfig(journal::KeptState::Found, config::FromDevice(found_, record_.when, loraFound_), record_.id);
}

void ServiceJournal::KeepLeft()
{
    const TDevice* dev = src_.devices.at(address_);
    // A different detector now at the address, or none, is never kept as left of this operation.
    if (!dev || dev->Serial != found_.Serial)
        return;
    // LoRa settings are attached only when they were read from this same address; otherwise the
    // left configuration has none.
    const bool lora = loraRead_ && loraReadAddress_ == address_;
    KeepConfig(
        journal::KeptState::Left, config::FromDevice(*dev, NowText(), lora ? loraRead_ : std::nullopt), record_.id);
}

void ServiceJournal::RecordOutside(
    uint8_t address, const config::Configuration& now, const std::vector<config::Difference>& d)
{
    const TDevice* dev = src_.devices.at(address);
    if (!store_ || !clock_ || !dev)
        return;
    // Appended first so its id exists for the kept configuration and the OnRecord callback. Each
    // difference becomes a reading of name, before and after, and the result counts them, such as
    // "Изменено: 3" followed by the matching word form.
    journal::JournalRecord r = NewRecord(journal::Operation::OutsideChange, address, *dev);
    r.success = true;
    r.result = "Изменено: " + std::to_string(d.size()) + " " + config::ParametersWord(d.size());
    for (const config::Difference& x : d)
        r.readings.push_back({ x.Name, x.First, x.Second });
    const int64_t id = store_->Append(r);
    KeepConfig(journal::KeptState::Outside, now, id);
    if (OnRecord)
        OnRecord(id, r);
}

} // namespace zor
