/*
 * Simulates a Modbus RTU bus. Bytes from the port go to every station's framer, and a complete
 * frame with a valid CRC for the detector, or a broadcast, is served. The answer then goes out
 * after its turnaround and fault delays through callLater: whole, split in two, merged with other
 * answers due at the same tick, or followed by junk. Stations own their detectors through
 * shared_ptr, so scheduled calls keep only weak pointers and drop their work once the detector is
 * unplugged or alive_ is gone.
 */
#include "sim/SimBus.h"

#include "link/TVSModbusRTU.h"
#include "sim/ModbusSlave.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zor {

namespace {

// A pause of 3.5 characters ends a frame; below 2 ms a pause is not told
// apart from the gaps between bytes (the clock counts milliseconds).
uint32_t silenceMs(const LineSettings& line)
{
    if (line.baud == 0)
        return 2;
    // Rounded up: at 9600 baud with 11 bits a character, (77000 + 19199) / 19200 gives 5 ms; at
    // 115200 it gives 1, which is raised to 2.
    const uint32_t ms = (7 * characterBits(line) * 1000 + 2 * line.baud - 1) / (2 * line.baud);
    return std::max<uint32_t>(2, ms);
}

// The faults that change what an answer says: the address it carries, and
// the registers a read answer holds.
void misstate(const SimFaults& faults, std::vector<uint8_t>& reply)
{
    // A negative answerAddress leaves the address as it is.
    if (faults.answerAddress >= 0)
        reply[0] = static_cast<uint8_t>(faults.answerAddress);
    const bool read = reply[1] == 3 || reply[1] == 4;
    // For function 3 or 4, the byte count drops by two and the last two data bytes go. The CRC is
    // added afterwards, so the answer still passes its check.
    if (faults.wrongCount && read && reply.size() >= 5) {
        reply[2] = static_cast<uint8_t>(reply[2] - 2);
        reply.resize(reply.size() - 2);
    }
}

} // namespace

SimBus::SimBus(EventLoop& loop)
    : loop_(loop)
{
}

SimBus::~SimBus() = default;

SimDetector& SimBus::add(SimModel model, uint8_t address)
{
    // Each station is held by unique_ptr, so references to stations stay valid while the vector
    // grows.
    auto station = std::make_unique<Station>();
    station->detector = std::make_shared<SimDetector>(loop_, model, address);
    stations_.push_back(std::move(station));
    return *stations_.back()->detector;
}

bool SimBus::unplug(uint8_t address)
{
    // The search runs from the back, so the detector most recently added at an address is the one
    // removed; next(it).base() is that element's forward iterator.
    for (auto it = stations_.rbegin(); it != stations_.rend(); ++it)
        if ((*it)->detector->address() == address) {
            stations_.erase(std::next(it).base());
            return true;
        }
    return false;
}

size_t SimBus::countAt(uint8_t address) const
{
    return static_cast<size_t>(std::count_if(
        stations_.begin(), stations_.end(), [address](const auto& s) { return s->detector->address() == address; }));
}

SimDetector* SimBus::find(uint8_t address)
{
    for (auto& s : stations_)
        if (s->detector->address() == address)
            return s->detector.get();
    return nullptr;
}

SimDetector& SimBus::detector(uint8_t address)
{
    if (SimDetector* d = find(address))
        return *d;
    throw std::out_of_range("no simulated detector at address " + std::to_string(address));
}

void SimBus::receive(const uint8_t* data, size_t n, const HeardLine& heard, std::optional<uint32_t> arrivedMs)
{
    if (echo_ && output_)
        output_(data, n, heard.settings);
    // A given arrival time wins over the loop's clock, so framing measures pauses as the bytes
    // came in.
    const uint32_t now = arrivedMs.value_or(loop_.tickCount());
    for (auto& s : stations_) {
        if (!s->detector->understands(heard)) {
            // Garbled for this detector: whatever it had begun is lost.
            s->framer.reset();
            continue;
        }
        for (size_t i = 0; i < n; ++i)
            if (s->framer.push(data[i], now, silenceMs(s->detector->line())))
                serve(*s);
    }
}

void SimBus::serve(Station& station)
{
    const std::vector<uint8_t>& request = station.framer.frame();
    SimDetector& detector = *station.detector;
    // A frame needs an address, a function and a two-byte CRC; the CRC over a frame that includes
    // its own CRC is zero when the frame is intact.
    if (request.size() < 4 || ModbusCRC16(request.data(), request.size()) != 0)
        return;
    const uint8_t address = request[0];
    // Address 0 is a broadcast, which every detector serves.
    if (address != 0 && address != detector.address())
        return;
    if (detector.faults().silent || detector.busyMs() > 0)
        return;
    trace("rx", detector.address(), request);
    // The size passed leaves out the two CRC bytes.
    std::vector<uint8_t> reply = serveRequest(detector, request.data(), request.size() - 2);
    // A broadcast takes effect, and any new line settings are committed now, but it is never
    // answered.
    if (address == 0) {
        detector.commitLine();
        return;
    }
    misstate(detector.faults(), reply);
    const uint16_t crc = ModbusCRC16(reply.data(), reply.size());
    // The CRC goes low byte first; badCrc then flips the high byte.
    reply.push_back(static_cast<uint8_t>(crc));
    reply.push_back(static_cast<uint8_t>(crc >> 8));
    if (detector.faults().badCrc)
        reply.back() ^= 0xFF;
    answer(station, std::move(reply));
}

void SimBus::answer(Station& station, std::vector<uint8_t> frame)
{
    SimDetector& detector = *station.detector;
    const SimFaults& faults = detector.faults();
    uint32_t late = faults.delayMs;
    // The extra delay is random within delayMs to delayMaxMs inclusive: with 10 and 20 it is 10
    // plus a value from 0 to 10.
    if (faults.delayMaxMs > faults.delayMs)
        late += static_cast<uint32_t>(detector.lineRandom() % (faults.delayMaxMs - faults.delayMs + 1u));
    const uint32_t delay = faults.turnaroundMs + late + detector.busyMs();
    const uint32_t pause = faults.splitPauseMs;
    // The echo goes out at the settings the request came with; a new address
    // or line takes effect after it.
    const LineSettings settings = detector.line();
    // Only unsplit answers can collide. collide always takes the frame and sends it from its own
    // timer.
    if (pause == 0 && collisions_ && collide(frame, delay, station.detector, settings))
        return;
    std::weak_ptr<int> alive = alive_;
    std::weak_ptr<SimDetector> from = station.detector;
    loop_.callLater(delay, [this, alive, from, frame, pause, settings] {
        const std::shared_ptr<SimDetector> d = from.lock();
        if (alive.expired() || !d)
            return;
        trace("tx", d->address(), frame);
        if (pause == 0) {
            send(frame, 0, frame.size(), settings);
            finish(*d, frame.size(), settings);
            return;
        }
        // For example, a 7-byte frame goes as 3 bytes, then the pause, then 4.
        const size_t half = frame.size() / 2;
        send(frame, 0, half, settings);
        loop_.callLater(pause, [this, alive, from, frame, half, settings] {
            const std::shared_ptr<SimDetector> d = from.lock();
            if (alive.expired() || !d)
                return;
            send(frame, half, frame.size(), settings);
            finish(*d, frame.size() - half, settings);
        });
    });
}

bool SimBus::collide(const std::vector<uint8_t>& frame, uint32_t delay, const std::shared_ptr<SimDetector>& detector,
    const LineSettings& settings)
{
    // Answers collide only when due at exactly the same tick; answers that overlap in time but are
    // due at different ticks do not.
    const uint32_t at = loop_.tickCount() + delay;
    if (const auto it = onLine_.find(at); it != onLine_.end()) {
        OnLine& line = *it->second;
        // The shorter frame is padded with 0xFF and the frames are combined by bitwise AND, so any
        // zero bit wins and the longer frame's extra bytes pass unchanged.
        line.bytes.resize(std::max(line.bytes.size(), frame.size()), 0xFF);
        for (size_t i = 0; i < frame.size(); ++i)
            line.bytes[i] &= frame[i];
        line.from.push_back(detector);
        return true;
    }
    auto line = std::make_shared<OnLine>(OnLine { frame, { detector } });
    onLine_[at] = line;
    std::weak_ptr<int> alive = alive_;
    loop_.callLater(delay, [this, alive, line, at, settings] {
        if (alive.expired())
            return;
        onLine_.erase(at);
        // What the detectors still connected put on the line together.
        std::vector<std::shared_ptr<SimDetector>> from;
        for (const auto& weak : line->from)
            if (auto d = weak.lock())
                from.push_back(std::move(d));
        if (from.empty())
            return;
        trace("tx", from.front()->address(), line->bytes);
        send(line->bytes, 0, line->bytes.size(), settings);
        // Every detector that took part commits its pending line settings.
        for (const auto& d : from)
            finish(*d, line->bytes.size(), settings);
    });
    return true;
}

void SimBus::finish(SimDetector& detector, size_t lastPiece, const LineSettings& settings)
{
    // The answer is through, so a new address or line set by the request now applies.
    detector.commitLine();
    const uint16_t n = detector.faults().junkBytes;
    if (n == 0)
        return;
    std::vector<uint8_t> junk(n);
    for (uint8_t& b : junk)
        b = static_cast<uint8_t>(detector.lineRandom());
    // One character after the answer's last byte is through, so that a port
    // polled now and then finds the junk in the same chunk as the answer.
    std::weak_ptr<int> alive = alive_;
    const uint8_t address = detector.address();
    // The delay covers the last piece plus one character.
    loop_.callLater(
        CharactersMs(static_cast<uint32_t>(lastPiece + 1), settings), [this, alive, address, junk, settings] {
            if (alive.expired())
                return;
            trace("junk", address, junk);
            send(junk, 0, junk.size(), settings);
        });
}

void SimBus::send(const std::vector<uint8_t>& bytes, size_t from, size_t to, const LineSettings& settings)
{
    if (output_)
        output_(bytes.data() + from, to - from, settings);
}

void SimBus::trace(const char* direction, uint8_t address, const std::vector<uint8_t>& bytes)
{
    if (!trace_)
        return;
    std::string line = "#" + std::to_string(address) + " " + direction + ":";
    char hex[4];
    for (uint8_t b : bytes) {
        // Four bytes hold the space, two hex digits and the terminator.
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    trace_(line);
}

} // namespace zor
