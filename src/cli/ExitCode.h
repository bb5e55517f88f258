#pragma once
// What zor-cli's exit status tells a script. The numbers are the program's
// interface: --help and the manual page list them, scripts test them.

namespace zor::cli {

enum ExitCode : int {
    kDone = 0,
    kFailed = 1, // anything else: a file that cannot be read or written, the journal not open
    kUsage = 2, // the command line is wrong, or a write lacks --yes
    kNoAnswer = 3, // the detector (or, for a scan, every address) did not answer
    kRefused = 4, // the detector answered with its exception
    kPortError = 5, // the port did not open or was lost
    kDifferences = 6, // compare found the detector's settings and the file's apart (not only the line's)
    kFileRefused = 7, // the file was read but not taken: another model, gas or unit, a value beyond the bounds
    kCollision = 8, // two detectors or more answer at one address (their answers garbled)
    kServer = 9, // the company's server could not be reached, or refused
};

} // namespace zor::cli
