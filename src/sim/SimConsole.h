#pragma once
// What zor-sim takes on its standard input while it runs, one command a
// line, so that a technician trying the tool can apply test gas to a
// detector of the bus when the tool asks for it, and connect and
// disconnect detectors as when commissioning a bus:
//
//   gas ADDRESS VALUE   test gas of VALUE register units rises at the sensor
//   air ADDRESS         clean air again
//   plug MODEL address=N [KEY=VALUE]...
//                       a detector written like a line of a bus file joins
//                       the line, also at an address taken (two detectors at
//                       one address); without serial= it gets a number no
//                       other detector of the bus has
//   unplug ADDRESS      the detector connected last at the address leaves
//
// Each line is answered with one line, also for a mistake.

#include <string>

namespace zor {

class SimBus;

std::string RunConsoleLine(SimBus& bus, const std::string& line);

} // namespace zor
