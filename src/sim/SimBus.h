#pragma once
// A line of simulated detectors. Every detector listens to the line with its
// own line settings and frames the requests it understands; the one
// addressed answers after its turnaround, through whatever transport feeds
// the bus (the in-memory wire in tests, a pseudo-terminal for zor-sim).
// Broadcasts (address 0) are carried out and never answered. A line with
// echo (a two-wire adapter without echo suppression) returns every byte the
// master sends to the master as it is heard.
//
//   VirtualLoop loop;
//   SimBus bus(loop);
//   bus.add(SimModel::Zor11, 5).gas(24).limits(20, 100);
//   bus.add(SimModel::Zor10, 7).version(110).silent();

#include "runtime/EventLoop.h"
#include "sim/RequestFramer.h"
#include "sim/SimDetector.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zor {

class SimBus {
public:
    // Bytes to put on the line, with the detector's line settings.
    using Output = std::function<void(const uint8_t* data, size_t n, const LineSettings& sentWith)>;
    // One line per request served and answer sent, for --verbose.
    using Trace = std::function<void(const std::string& line)>;

    explicit SimBus(EventLoop& loop);
    ~SimBus();
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    SimDetector& add(SimModel model, uint8_t address);
    // The detector connected last at the address leaves the line, as one
    // unplugged: an answer it had not yet begun is never sent. False when
    // none is there.
    bool unplug(uint8_t address);
    // How many detectors answer at the address.
    size_t countAt(uint8_t address) const;
    // The detector now at the address (the first, if several share it);
    // detector() throws std::out_of_range when there is none.
    SimDetector* find(uint8_t address);
    SimDetector& detector(uint8_t address);
    size_t size() const { return stations_.size(); }
    SimDetector& at(size_t index) { return *stations_.at(index)->detector; }

    void setOutput(Output output) { output_ = std::move(output); }
    void setTrace(Trace trace) { trace_ = std::move(trace); }
    // The echo of the line: the master hears its own requests before any
    // answer, byte for byte, at the settings it sent them with.
    void setEcho(bool on) { echo_ = on; }
    bool echo() const { return echo_; }
    // Answers that go out at the same moment garble each other, as two
    // drivers on one pair do: the line carries the AND of their bytes (a
    // "0" bit drives the line harder than a "1"). Off: they follow each
    // other whole.
    void setCollisions(bool on) { collisions_ = on; }

    // Bytes heard on the line now, sent with the given settings.
    // arrivedMs: the loop's tick the bytes arrived at, where a transport
    // knows it; otherwise they arrive now.
    void receive(const uint8_t* data, size_t n, const HeardLine& heard, std::optional<uint32_t> arrivedMs = {});

    EventLoop& loop() { return loop_; }

private:
    struct Station {
        // Answers on their way hold it weakly: an unplugged one sends none.
        std::shared_ptr<SimDetector> detector;
        RequestFramer framer;
    };
    void serve(Station& station);
    void answer(Station& station, std::vector<uint8_t> frame);
    // What the detector's last answer leaves on the line after it (its junk).
    void finish(SimDetector& detector, size_t lastPiece, const LineSettings& settings);
    void send(const std::vector<uint8_t>& bytes, size_t from, size_t to, const LineSettings& settings);
    void trace(const char* direction, uint8_t address, const std::vector<uint8_t>& bytes);
    // With collisions: an answer that goes out at the moment another does
    // joins it; true when it did.
    bool collide(const std::vector<uint8_t>& frame, uint32_t delay, const std::shared_ptr<SimDetector>& detector,
        const LineSettings& settings);

    EventLoop& loop_;
    std::vector<std::unique_ptr<Station>> stations_;
    Output output_;
    Trace trace_;
    bool echo_ = false;
    bool collisions_ = false;
    // The answers on their way, by the tick they go out at.
    struct OnLine {
        std::vector<uint8_t> bytes;
        std::vector<std::weak_ptr<SimDetector>> from;
    };
    std::map<uint32_t, std::shared_ptr<OnLine>> onLine_;
    // Answers still on their way check it, so that they never outlive us.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zor
