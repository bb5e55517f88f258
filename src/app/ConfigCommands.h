#pragma once
// The configuration of the selected detector: "Сохранить настройки..." into
// a file, "Сравнить с файлом..." and "Сравнить с журналом" (a table of what
// differs and the outcome in words), "Восстановить..." (a file's settings
// put into the panel, shown against the detector's and, when the
// technician agrees, written by the panel's own "Записать"; the same file
// onto another detector of the model and gas is a clone), and the word,
// once per detector and session, that its settings were changed since this
// tool left them.

#include "app/ServiceJournal.h"
#include "commands/CommandHost.h"
#include "commands/TLoraSettings.h"
#include "config/Compare.h"
#include "config/Configuration.h"
#include "config/RestorePlan.h"
#include "device/DevicePanel.h"
#include "device/DeviceTable.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"
#include "forms/Dialogs.h"
#include "journal/Operation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zor {

// What the differences window shows.
struct DifferencesView {
    std::string Caption;
    std::string Heading; // what is compared with what
    std::string FirstColumn; // "Прибор"
    std::string SecondColumn; // "Файл", "Журнал"
    std::vector<config::Difference> Identity; // model, serial, firmware
    std::vector<config::Difference> Rows;
    std::string Outcome; // "совпадает", "отличается: 3 параметра"
    std::vector<std::string> Notes;
    // Empty: the window only shows; else it asks, and "Да" is true.
    std::string Question;
};

class ConfigCommands {
public:
    struct Models {
        const DeviceTable& devices;
        DevicePanel& panel;
        const TLoraSettings& lora;
        forms::Dialogs& dialogs;
        ServiceJournal& journal;
        CommandWindow& window;
        CommandBus& bus;
        const TWriteOp& writeOp;
        char separator;
        // "Записать" of the parameters, recorded as the operation given,
        // and "Записать" of the address and line settings.
        std::function<void(journal::Operation)> writeOptions;
        std::function<void()> writeInterface;
    };
    explicit ConfigCommands(Models m);
    ConfigCommands(const ConfigCommands&) = delete;
    ConfigCommands& operator=(const ConfigCommands&) = delete;

    // The items of the "Настр." menu, each with its handler.
    forms::Action ActSaveConfig { "Сохранить настройки...", "Сохранить настройки прибора в файл" };
    forms::Action ActCompareFile { "Сравнить с файлом...", "Сравнить настройки прибора с файлом" };
    forms::Action ActCompareJournal { "Сравнить с журналом", "Сравнить настройки прибора с последними в журнале" };
    forms::Action ActRestoreConfig { "Восстановить...", "Записать в прибор настройки из файла" };
    void ActSaveConfigExecute();
    void ActCompareFileExecute();
    void ActCompareJournalExecute();
    void ActRestoreConfigExecute();
    // A template's settings in the panel's controls, the line settings left
    // as read (commissioning); false, with the technician told which value
    // the panel would not take.
    bool PutTemplate(const config::Configuration& file) { return PutInPanel(file, false); }
    // The selected detector's panel block was decoded (the panel its own).
    void PanelDecoded(uint8_t address);

    // The differences window, modal; the view sets it. Without it the
    // outcome goes into a message box and a question is answered "Нет".
    std::function<bool(const DifferencesView&)> ShowDifferences;

    static constexpr const char* kFilter = "Настройки прибора (*.json)|*.json|Все файлы (*.*)|*.*";

private:
    // The selected detector's configuration as read; nothing, with the
    // technician told why, while it has not been read on this link.
    std::optional<config::Configuration> Current(bool withKeys = false);
    // A configuration file chosen and read; nothing when cancelled, or with
    // the reason said.
    std::optional<config::Configuration> Chosen(std::string& path);
    bool Show(const DifferencesView& view);
    // The detector of that serial is selected and its panel read, as a
    // write needs it; told to read it first otherwise.
    bool StillSelected(int32_t serial);
    // The file's values in the panel's controls, as the technician would
    // type them; false, with the panel as read again, when one would not be
    // taken as it stands.
    bool PutInPanel(const config::Configuration& file, bool withLine);
    // After the restore's write and its read: what the detector holds now,
    // and the line settings asked for.
    void Verify(const TDevice& dev);
    // Settings changed since the tool left them, said and recorded once per
    // detector and session.
    void CheckOutside(uint8_t address, const TDevice& dev);
    // A colleague's as-left newer than this laptop's own, brought by the
    // company's journal: what he changed since, said as his.
    void SayColleagues(const journal::KeptConfig& his, const config::Configuration& left);

    Models m_;
    std::set<int32_t> checked_;
    struct Pending {
        uint8_t address;
        int32_t serial;
        std::vector<config::RestoreWrite> writes;
        std::optional<uint16_t> line;
    };
    std::optional<Pending> pending_;
};

} // namespace zor
