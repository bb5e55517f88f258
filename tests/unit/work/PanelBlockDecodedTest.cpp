// "The panel block was decoded" tells its subscribers in the order they
// subscribed, leaves out the one that unsubscribed, and stays whole when a
// subscriber subscribes another while it is told.

#include "work/PanelBlockDecoded.h"

#include <gtest/gtest.h>

#include <string>

namespace zor::test {
namespace {

TEST(PanelBlockDecoded, SubscribersAreToldInTurnUntilTheyUnsubscribe)
{
    work::PanelBlockDecoded decoded;
    std::string told;
    decoded.Subscribe([&](uint8_t a) { told += "journal " + std::to_string(a) + ";"; });
    const size_t trend = decoded.Subscribe([&](uint8_t a) { told += "trend " + std::to_string(a) + ";"; });
    decoded.Subscribe([&](uint8_t) {
        told += "cli;";
        // Subscribed while told: told from the next block on.
        if (told.size() < 40)
            decoded.Subscribe([&](uint8_t) { told += "late;"; });
    });
    decoded.Raise(5);
    EXPECT_EQ(told, "journal 5;trend 5;cli;");
    told.clear();
    decoded.Unsubscribe(trend);
    decoded.Raise(7);
    EXPECT_EQ(told, "journal 7;cli;late;");
}

} // namespace
} // namespace zor::test
