#pragma once
// What zor-sim takes on its standard input while it runs, one command a
// line, so that a technician trying the tool can apply test gas to a
// detector of the bus when the tool asks for it:
//
//   gas ADDRESS VALUE   test gas of VALUE register units rises at the sensor
//   air ADDRESS         clean air again
//
// Each line is answered with one line, also for a mistake.

#include <string>

namespace zor {

class SimBus;

std::string RunConsoleLine(SimBus& bus, const std::string& line);

} // namespace zor
