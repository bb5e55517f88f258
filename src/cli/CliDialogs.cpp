/*
 * Answers the window's dialogs without a display: each message box is answered from yes and the
 * never prefixes, then kept in shown and passed to told, while file and name dialogs return preset
 * values.
 */
#include "cli/CliDialogs.h"

#include <algorithm>

namespace zor::cli {

forms::Answer CliDialogs::message(
    forms::DialogOwner, forms::MessageKind kind, const std::string& text, forms::MessageButtons buttons)
{
    forms::Answer answer = forms::Answer::Ok;
    switch (buttons) {
    case forms::MessageButtons::Ok:
        break;
    case forms::MessageButtons::OkCancel:
        answer = forms::Answer::Cancel;
        break;
    case forms::MessageButtons::YesNo:
    case forms::MessageButtons::YesNoDefaultNo:
        // A question gets Yes only if yes is set and its text begins with none of never's entries;
        // rfind(start, 0) == 0 tests for a prefix.
        answer = yes
                && std::none_of(
                    never.begin(), never.end(), [&](const std::string& start) { return text.rfind(start, 0) == 0; })
            ? forms::Answer::Yes
            : forms::Answer::No;
        break;
    }
    // The box is stored before told runs, so told sees the entry that shown keeps.
    shown.push_back({ kind, text, answer });
    if (told)
        told(shown.back());
    return answer;
}

std::optional<std::string> CliDialogs::saveFileName(const std::string&, const std::string&, const std::string&)
{
    return file;
}

std::optional<std::string> CliDialogs::openFileName(const std::string&)
{
    return file;
}

std::optional<std::string> CliDialogs::inputText(
    forms::DialogOwner, const std::string&, const std::string&, const std::string&)
{
    return technician;
}

bool CliDialogs::TakeError()
{
    bool error = false;
    // errorsSeen_ moves past every box, so each error box is reported by one call only.
    for (; errorsSeen_ < shown.size(); ++errorsSeen_)
        error = error || shown[errorsSeen_].kind == forms::MessageKind::Error;
    return error;
}

bool PlanFromOptions::edit(work::SearchPlan& plan, const LineSettings& bus, std::optional<int> latencyMs)
{
    // The plan is reset, so any option not given keeps its default value.
    plan = work::SearchPlan {};
    if (from)
        plan.first = *from;
    if (to)
        plan.last = *to;
    if (fast)
        plan.probeMs = fastMs.value_or(work::FastProbeMs(bus, latencyMs));
    // The lines the window offers when none is picked: every rate, no and
    // even parity, one stop bit.
    if (sweep)
        plan.lines = work::LineChoices(work::SweepRates(), { TParity::pNone, TParity::pEven }, { TStopBits::sb1 });
    return true;
}

} // namespace zor::cli
