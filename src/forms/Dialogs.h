#pragma once
// Modal things go through this interface: message boxes, questions and the
// save dialog. The Qt implementation runs a nested event loop, so replies and
// timers keep being handled while a box is open; tests answer from a script
// and may let virtual time pass while "the user reads the box".

#include <cstdint>
#include <optional>
#include <string>

namespace zor::forms {

// Whose message-box position applies: the main window's centre moved 150 px
// left and 50 px up, or the LoRa window's centre moved 170 px left and 50 up.
enum class DialogOwner { Main, Lora };

enum class MessageKind { Information, Warning, Error, Confirmation };
// YesNoDefaultNo: a question whose safe answer is "Нет", the button Enter
// presses.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoDefaultNo };
enum class Answer { Ok, Cancel, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Answer message(DialogOwner owner, MessageKind kind, const std::string& text, MessageButtons buttons) = 0;

    // The save dialog: filter in the "Caption|pattern|Caption|pattern" form,
    // the default extension without its dot, and the file name proposed
    // (none: an empty name). Returns the chosen path with the default
    // extension added when the typed name had none, or nothing when the
    // user cancels.
    virtual std::optional<std::string> saveFileName(
        const std::string& filter, const std::string& defaultExt, const std::string& proposed = {})
        = 0;

    // The open dialog: an existing file, the filter as for saving; nothing
    // when the user cancels.
    virtual std::optional<std::string> openFileName(const std::string& filter) = 0;

    // A line of text to type, at the owner's position: the window's caption,
    // the prompt and the text it starts with. Nothing when cancelled.
    virtual std::optional<std::string> inputText(
        DialogOwner owner, const std::string& caption, const std::string& prompt, const std::string& text)
        = 0;

    // A box of the window is open now. A box that waits for an answer's
    // handling to end waits for this one to close too: two never stand one
    // on the other.
    virtual bool boxOpen() const { return false; }

    // Shorthand for an information box with OK at the owner's position.
    void inform(DialogOwner owner, const std::string& text)
    {
        message(owner, MessageKind::Information, text, MessageButtons::Ok);
    }
};

// How often a box held back by another one looks again whether it may open.
inline constexpr uint32_t BoxWaitMs = 200;

// The window's boxes, told to whoever asks whether one is open: each goes to
// the dialogs given, counted while it is open.
class CountedDialogs final : public Dialogs {
public:
    explicit CountedDialogs(Dialogs& dialogs)
        : dialogs_(dialogs)
    {
    }
    Answer message(DialogOwner owner, MessageKind kind, const std::string& text, MessageButtons buttons) override
    {
        const Open open(open_);
        return dialogs_.message(owner, kind, text, buttons);
    }
    std::optional<std::string> saveFileName(
        const std::string& filter, const std::string& defaultExt, const std::string& proposed) override
    {
        const Open open(open_);
        return dialogs_.saveFileName(filter, defaultExt, proposed);
    }
    std::optional<std::string> openFileName(const std::string& filter) override
    {
        const Open open(open_);
        return dialogs_.openFileName(filter);
    }
    std::optional<std::string> inputText(
        DialogOwner owner, const std::string& caption, const std::string& prompt, const std::string& text) override
    {
        const Open open(open_);
        return dialogs_.inputText(owner, caption, prompt, text);
    }
    bool boxOpen() const override { return open_ > 0 || dialogs_.boxOpen(); }

private:
    struct Open {
        explicit Open(int& n)
            : n_(n)
        {
            ++n_;
        }
        ~Open() { --n_; }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
        int& n_;
    };
    Dialogs& dialogs_;
    int open_ = 0;
};

} // namespace zor::forms
