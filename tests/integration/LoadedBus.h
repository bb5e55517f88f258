#pragma once
// A fast search's bus on a busy machine, for the real-time tests that run
// it through zor-cli and through the window: a simulated bus on a
// pseudo-terminal, served on a thread of its own (a loaded event loop on
// the tool's side never holds its answers back), that notes every probe
// that reaches the line; and a busy thread per core, bounded in time.

#include "sim/PollLoop.h"
#include "sim/PtyTransport.h"
#include "sim/RequestFramer.h"
#include "sim/SimBus.h"
#include "sim/SimBusFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zor::test {

inline constexpr int kLoadedAddresses[] = { 1, 5, 200, 247 };
// Holding registers 6 and 7, the identification number a probe reads.
inline const std::vector<uint8_t> kProbeData { 0x03, 0x00, 0x06, 0x00, 0x02 };

// A simulated bus on a pseudo-terminal, served by a loop of its own on its
// own thread, that keeps the address of every probe it hears.
class HeardBus {
public:
    HeardBus()
        : bus_(loop_)
        , pty_(bus_)
    {
        for (int a : kLoadedAddresses)
            addDetectorLine(bus_, "ZOR-10 address=" + std::to_string(a) + " serial=" + std::to_string(6000000 + a),
                "address " + std::to_string(a));
        std::string error;
        if (!pty_.open(error))
            throw std::runtime_error(error);
        loop_.watch(pty_.fd(), [this] { Hear(); });
        stopCheck_ = loop_.createTimer();
        stopCheck_->setInterval(20);
        stopCheck_->setHandler([this] {
            if (stop_)
                loop_.quit();
        });
        stopCheck_->setEnabled(true);
        thread_ = std::thread([this] { loop_.run(); });
    }
    ~HeardBus()
    {
        stop_ = true;
        thread_.join();
    }
    HeardBus(const HeardBus&) = delete;
    HeardBus& operator=(const HeardBus&) = delete;

    const std::string& path() const { return pty_.slavePath(); }
    std::vector<int> Probed()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return probed_;
    }

private:
    // What the pseudo-terminal's own reading does, with every request noted
    // on the way.
    void Hear()
    {
        uint8_t buf[512];
        ssize_t n;
        while ((n = ::read(pty_.fd(), buf, sizeof buf)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (framer_.push(buf[i], loop_.tickCount(), 100) && IsProbe(framer_.frame())) {
                    std::lock_guard<std::mutex> hold(mutex_);
                    probed_.push_back(framer_.frame()[0]);
                }
            HeardLine heard;
            heard.settings.baud = pty_.rate();
            heard.rateOnly = true;
            bus_.receive(buf, static_cast<size_t>(n), heard);
        }
    }
    static bool IsProbe(const std::vector<uint8_t>& frame)
    {
        return frame.size() == 8 && std::equal(kProbeData.begin(), kProbeData.end(), frame.begin() + 1);
    }

    PollLoop loop_;
    SimBus bus_;
    PtyTransport pty_;
    RequestFramer framer_;
    std::unique_ptr<Timer> stopCheck_;
    std::atomic<bool> stop_ { false };
    std::mutex mutex_;
    std::vector<int> probed_;
    std::thread thread_;
};

// A busy thread per core for as long as it lives, and never longer than a
// minute.
class CoreLoad {
public:
    CoreLoad()
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (unsigned i = 0; i < cores; ++i)
            threads_.emplace_back([this, until] {
                volatile uint64_t spin = 0;
                while (!stop_ && std::chrono::steady_clock::now() < until)
                    for (int k = 0; k < 100000; ++k)
                        spin = spin + 1;
            });
    }
    ~CoreLoad()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    CoreLoad(const CoreLoad&) = delete;
    CoreLoad& operator=(const CoreLoad&) = delete;

private:
    std::atomic<bool> stop_ { false };
    std::vector<std::thread> threads_;
};

} // namespace zor::test
