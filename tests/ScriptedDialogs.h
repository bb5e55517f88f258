#pragma once
// Message boxes for the tests that drive the window logic: every box is
// recorded, answered from a script, and may let events run while it is open.

#include "forms/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zor::test {

// Message boxes: each is recorded; the answer comes from the queue, else OK
// (Yes for a question, No for one whose default is No). whileOpen runs while
// a box is open, as the replies and timers a nested loop would handle.
class ScriptedDialogs final : public forms::Dialogs {
public:
    struct Shown {
        forms::DialogOwner owner;
        forms::MessageKind kind;
        std::string text;
        forms::MessageButtons buttons;
    };
    std::vector<Shown> shown;
    std::deque<forms::Answer> answers;
    std::function<void()> whileOpen;

    forms::Answer message(forms::DialogOwner owner, forms::MessageKind kind, const std::string& text,
        forms::MessageButtons buttons) override
    {
        shown.push_back({ owner, kind, text, buttons });
        if (whileOpen)
            whileOpen();
        if (!answers.empty()) {
            const forms::Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == forms::MessageButtons::YesNo         ? forms::Answer::Yes
            : buttons == forms::MessageButtons::YesNoDefaultNo ? forms::Answer::No
                                                               : forms::Answer::Ok;
    }
    // Lines of text asked for: their prompts, and the answers in turn (else
    // the text the line starts with, as OK without typing); nothing: cancel.
    // whileOpen runs while one is open too.
    std::vector<std::string> prompts;
    std::deque<std::optional<std::string>> typed;
    std::optional<std::string> inputText(
        forms::DialogOwner, const std::string&, const std::string& prompt, const std::string& text) override
    {
        prompts.push_back(prompt);
        if (whileOpen)
            whileOpen();
        if (typed.empty())
            return text;
        const std::optional<std::string> t = typed.front();
        typed.pop_front();
        return t;
    }
    // The save dialog: what it was shown, and the path it returns.
    std::optional<std::string> savePath;
    std::string saveFilter;
    std::string saveExt;
    std::string saveProposed;
    std::optional<std::string> saveFileName(
        const std::string& filter, const std::string& defaultExt, const std::string& proposed = {}) override
    {
        saveFilter = filter;
        saveExt = defaultExt;
        saveProposed = proposed;
        return savePath;
    }
    // The open dialog: the filter it was shown, and the path it returns.
    std::optional<std::string> openPath;
    std::string openFilter;
    std::optional<std::string> openFileName(const std::string& filter) override
    {
        openFilter = filter;
        return openPath;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const Shown& s : shown)
            t.push_back(s.text);
        return t;
    }
};

} // namespace zor::test
