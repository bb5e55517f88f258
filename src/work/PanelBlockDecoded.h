#pragma once
// "The panel block was decoded": raised once each time the selected
// detector's panel block has been decoded into the window's panel. What
// follows a detector's readings subscribes to it (the service journal, the
// configuration's checks, the current output, the trend, the function test,
// zor-cli) and judges for itself whether the block concerns it; subscribers
// are told in the order they subscribed.
//
//   const size_t id = form.PanelBlocks().Subscribe([](uint8_t address) { ... });
//   form.PanelBlocks().Unsubscribe(id);

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zor::work {

class PanelBlockDecoded {
public:
    using Handler = std::function<void(uint8_t address)>;

    // Returns what Unsubscribe takes.
    size_t Subscribe(Handler handler)
    {
        handlers_.push_back(std::move(handler));
        return handlers_.size() - 1;
    }
    void Unsubscribe(size_t id) { handlers_.at(id) = nullptr; }

    // A subscriber may subscribe or unsubscribe while it is told; one
    // subscribed meanwhile is told from the next block on.
    void Raise(uint8_t address) const
    {
        const size_t subscribed = handlers_.size();
        for (size_t i = 0; i < subscribed; ++i) {
            const Handler handler = handlers_[i];
            if (handler)
                handler(address);
        }
    }

private:
    std::vector<Handler> handlers_;
};

} // namespace zor::work
