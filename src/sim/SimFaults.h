#pragma once
// The ways a simulated detector can misbehave on the bus, and its answer
// timing. The bus applies them to every request the detector understands.

#include <cstdint>
#include <vector>

namespace zor {

// Answer with the exception code instead of serving the request, for
// requests of the function (any when -1) that touch the register (any when
// -1; input registers by their wire number, 0x0105).
struct SimExceptionRule {
    int function = -1;
    int reg = -1;
    uint8_t code = 4;
};

struct SimFaults {
    bool silent = false; // hears nothing, answers nothing
    bool badCrc = false; // answers with a corrupted CRC
    uint32_t splitPauseMs = 0; // answers in two halves this far apart (0: whole)
    // Answers this much later than the turnaround; with delayMaxMs above
    // it, later by a time drawn from delayMs..delayMaxMs for each answer.
    uint32_t delayMs = 0;
    uint32_t delayMaxMs = 0;
    uint32_t turnaroundMs = 5; // from the end of the request to the answer
    int answerAddress = -1; // the address its answers carry (-1: its own)
    bool wrongCount = false; // reads answered with one register fewer than asked
    uint16_t junkBytes = 0; // random bytes on the line one character after each answer
    std::vector<SimExceptionRule> exceptions;
};

} // namespace zor
