#pragma once
// The modal dialog that edits a port's line settings: rate, data bits,
// parity, stop bits and flow control, and whether the adapter returns what
// is sent. The Qt program shows a window; tests answer it themselves.

#include "ports/LineConfig.h"

#include <string>

namespace zor::ports {

class LineSettingsDialog {
public:
    virtual ~LineSettingsDialog() = default;
    // Edits config and echo in place for the named port; true when the user
    // confirms. On cancel both must be left as they were.
    virtual bool edit(const std::string& portName, CommConfig& config, AdapterEcho& echo) = 0;
};

} // namespace zor::ports
