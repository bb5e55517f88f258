#pragma once
// The window's boxes and other windows for a run without a display. Every
// box the window's logic opens is told on standard error (through told) and
// answered as the command line says: a question is answered "Да" only when
// the command writes and --yes was given, otherwise "Нет" (or Cancel); the
// technician's name is the one given or remembered. The other windows do
// not exist.

#include "app/WindowHost.h"
#include "forms/Dialogs.h"
#include "work/SearchOptions.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zor::cli {

class CliDialogs final : public forms::Dialogs {
public:
    struct Shown {
        forms::MessageKind kind;
        std::string text;
        forms::Answer answer;
    };

    // Questions may be answered "Да" (a write with --yes), except those
    // that begin with one of never.
    bool yes = false;
    std::vector<std::string> never;
    // The file the open and save dialogs choose; nothing: cancelled.
    std::optional<std::string> file;
    std::string technician;
    std::function<void(const Shown&)> told;
    std::vector<Shown> shown;

    forms::Answer message(forms::DialogOwner owner, forms::MessageKind kind, const std::string& text,
        forms::MessageButtons buttons) override;
    std::optional<std::string> saveFileName(
        const std::string& filter, const std::string& defaultExt, const std::string& proposed = {}) override;
    std::optional<std::string> openFileName(const std::string& filter) override;
    std::optional<std::string> inputText(forms::DialogOwner owner, const std::string& caption,
        const std::string& prompt, const std::string& text) override;

    // Whether an error box was shown since the last call.
    bool TakeError();

private:
    size_t errorsSeen_ = 0;
};

class NoWindows final : public WindowHost {
public:
    void ShowLoraModal() override { }
    bool LoraVisible() const override { return false; }
    void ShowConcentrationDialog() override { }
    void CloseConcentrationDialog() override { }
    void ShowHelp() override { }
    void PopupMenuLora() override { }
};

// "Параметры поиска..." filled in from the command line: the range, a fast
// search (at the time given, or the time the window offers for the adapter)
// and the line settings to try in turn.
class PlanFromOptions final : public work::SearchOptionsDialog {
public:
    std::optional<uint8_t> from, to;
    bool fast = false;
    std::optional<uint32_t> fastMs;
    bool sweep = false;

    bool edit(work::SearchPlan& plan, const LineSettings& bus, std::optional<int> latencyMs) override;
};

} // namespace zor::cli
