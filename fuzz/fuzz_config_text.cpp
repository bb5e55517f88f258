// Arbitrary bytes as a configuration file: nothing may crash, a text that is
// refused names its reason, and a configuration that is read is written and
// read back as the same configuration.

#include "config/ConfigText.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zor::config;
    const Parsed p = ParseText(std::string(reinterpret_cast<const char*>(data), size));
    if (!p.Config) {
        if (p.Problem.empty())
            std::abort();
        return 0;
    }
    const Parsed back = ParseText(ToText(*p.Config));
    if (!back.Config || !(*back.Config == *p.Config))
        std::abort();
    return 0;
}
