/*
 * Writes a configuration as a JSON document and reads one back, or refuses with a reason in
 * Russian. ToText emits the format name and version, the identity, the raw registers through the
 * kRegisters table, the LoRa block when there is one, and a readable panel section. ParseText
 * checks that the text is JSON, then the format and the version, and FromJson reads the rest field
 * by field. The helpers Field, Number, Object and Text throw Refusal with the field's dotted path.
 * ParseText turns the first Refusal thrown into the result's Problem, so a bad file reports only
 * its first failing field in reading order.
 */
#include "config/ConfigText.h"

#include "config/Compare.h"
#include "config/PanelValues.h"
#include "device/Registers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace zor::config {

namespace {

using nlohmann::ordered_json;

// A field that is missing or out of its range stops the reading with its
// reason.
struct Refusal {
    std::string reason;
};

// The registers of the settings, by the names the file gives them.
struct RegisterField {
    const char* name;
    // A pointer to member, so one table drives both the writing loop in ToText and the reading
    // loop in FromJson, and the names and order stay in step.
    uint16_t Configuration::*member;
};
constexpr RegisterField kRegisters[] = {
    { "line", &Configuration::Line },
    { "options", &Configuration::Options },
    { "magnet", &Configuration::Magnet },
    { "limit1", &Configuration::Limit1 },
    { "limit2", &Configuration::Limit2 },
    { "relays", &Configuration::Relays },
    { "hysteresis", &Configuration::Hyster },
    { "zero_zone", &Configuration::ZeroZone },
};

ordered_json LoraJson(const Configuration& c)
{
    // Dereferences the optional without a check: ToText calls this only when c.Lora holds a value.
    const TLoraSettings& l = *c.Lora;
    ordered_json j { { "state", l.State }, { "dev_addr", l.DevAddr }, { "chan1", l.Chan1 }, { "chan2", l.Chan2 },
        { "chan3", l.Chan3 }, { "bandwidth", l.BandWidth }, { "coding_rate", l.CodingRate }, { "power", l.Power },
        { "sfactor", l.SFactor }, { "period", l.Period } };
    // The keys go out only when the configuration keeps them, so a file without them reads back
    // with LoraKeys false.
    if (c.LoraKeys) {
        j["app_skey"] = KeyHex(l.AppSKey);
        j["nwk_skey"] = KeyHex(l.NwkSKey);
    }
    return j;
}

const ordered_json& Field(const ordered_json& object, const std::string& path, const std::string& name)
{
    // path is the prefix shown in messages, such as "lora." or "registers.": a missing power in
    // the LoRa block reads as нет поля "lora.power".
    const auto it = object.find(name);
    if (it == object.end())
        throw Refusal { "нет поля \"" + path + name + "\"" };
    return *it;
}

int64_t Number(const ordered_json& object, const std::string& path, const std::string& name, int64_t min, int64_t max)
{
    const ordered_json& v = Field(object, path, name);
    // Floating numbers such as 5.0 are refused here even when whole, because nlohmann stores them
    // as float, not integer.
    if (!v.is_number_integer())
        throw Refusal { "поле \"" + path + name + "\" не целое число" };
    // Unsigned values above INT64_MAX are clamped rather than wrapped, so a huge number fails the
    // range check below instead of turning negative.
    const int64_t n = v.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), INT64_MAX))
                                             : v.get<int64_t>();
    if (n < min || n > max)
        throw Refusal { "поле \"" + path + name + "\" = " + std::to_string(n) + " вне " + std::to_string(min) + ".."
            + std::to_string(max) };
    return n;
}

const ordered_json& Object(const ordered_json& object, const std::string& path, const std::string& name)
{
    const ordered_json& v = Field(object, path, name);
    if (!v.is_object())
        throw Refusal { "поле \"" + path + name + "\" не объект" };
    return v;
}

std::string Text(const ordered_json& object, const std::string& name)
{
    const ordered_json& v = Field(object, "", name);
    if (!v.is_string())
        throw Refusal { "поле \"" + name + "\" не строка" };
    return v.get<std::string>();
}

int ModelOf(const std::string& name)
{
    const auto it = std::find(ModelNames.begin(), ModelNames.end(), name);
    if (it == ModelNames.end())
        throw Refusal { "неизвестная модель \"" + name + "\"" };
    return static_cast<int>(it - ModelNames.begin());
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

TSessionKey KeyOf(const ordered_json& lora, const std::string& name)
{
    const ordered_json& v = Field(lora, "lora.", name);
    // A value that is not a string becomes empty text and so fails the length check with the same
    // message as a wrong string.
    const std::string text = v.is_string() ? v.get<std::string>() : std::string();
    TSessionKey key {};
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
    // Hex digits of either case are accepted; the text must be exactly two digits per key byte.
    if (text.size() != 2 * key.size() || !digits)
        throw Refusal { "поле \"lora." + name + "\" не 32 шестнадцатеричные цифры" };
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
    return key;
}

TLoraSettings LoraOf(const ordered_json& j, bool& withKeys)
{
    const std::string p = "lora.";
    TLoraSettings l;
    l.State = static_cast<uint16_t>(Number(j, p, "state", 0, UINT16_MAX));
    l.DevAddr = static_cast<uint32_t>(Number(j, p, "dev_addr", 0, UINT32_MAX));
    l.Chan1 = static_cast<uint32_t>(Number(j, p, "chan1", 0, UINT32_MAX));
    l.Chan2 = static_cast<uint32_t>(Number(j, p, "chan2", 0, UINT32_MAX));
    l.Chan3 = static_cast<uint32_t>(Number(j, p, "chan3", 0, UINT32_MAX));
    l.BandWidth = static_cast<uint8_t>(Number(j, p, "bandwidth", 0, UINT8_MAX));
    l.CodingRate = static_cast<uint8_t>(Number(j, p, "coding_rate", 0, UINT8_MAX));
    l.Power = static_cast<uint8_t>(Number(j, p, "power", 0, UINT8_MAX));
    l.SFactor = static_cast<uint8_t>(Number(j, p, "sfactor", 0, UINT8_MAX));
    l.Period = static_cast<uint16_t>(Number(j, p, "period", 0, UINT16_MAX));
    // Either key present means both are required: a block with only app_skey is refused for the
    // missing nwk_skey.
    withKeys = j.contains("app_skey") || j.contains("nwk_skey");
    if (withKeys) {
        l.AppSKey = KeyOf(j, "app_skey");
        l.NwkSKey = KeyOf(j, "nwk_skey");
    }
    return l;
}

// Version 1, the first: every version after it that changes a field reads
// its own here and leaves the older ones as they are read.
Configuration FromJson(const ordered_json& j)
{
    Configuration c;
    c.Time = Text(j, "time");
    c.Model = ModelOf(Text(j, "model"));
    // The serial must classify as the model the file names. A serial that matches no model gives
    // nullopt, which never equals c.Model, so it is refused too.
    c.Serial = static_cast<int32_t>(Number(j, "", "serial", 0, INT32_MAX));
    const std::optional<int32_t> model = ClassifyModel(c.Serial);
    if (model != c.Model)
        throw Refusal { "номер " + std::to_string(c.Serial) + " не номер прибора "
            + std::string(ModelNames[static_cast<size_t>(c.Model)]) };
    c.Firmware = static_cast<uint16_t>(Number(j, "", "firmware", 0, UINT16_MAX));
    c.Gas = static_cast<int>(Number(j, "", "gas", 0, GasCount - 1));
    c.Range = static_cast<uint16_t>(Number(j, "", "range", 0, UINT16_MAX));
    const ordered_json& regs = Object(j, "", "registers");
    for (const RegisterField& f : kRegisters)
        c.*f.member = static_cast<uint16_t>(Number(regs, "registers.", f.name, 0, UINT16_MAX));
    // The registers are read before this check because the address lives inside the line register.
    const int address = LineAddress(c.Line);
    if (address < 1 || address > 247)
        throw Refusal { "адрес " + std::to_string(address) + " в поле \"registers.line\" вне 1..247" };
    // A lora field that exists but is not an object is refused; an absent one leaves Lora empty
    // and LoraKeys false.
    if (j.contains("lora"))
        c.Lora = LoraOf(Object(j, "", "lora"), c.LoraKeys);
    return c;
}

} // namespace

std::string ToText(const Configuration& c, char separator)
{
    ordered_json j;
    // ordered_json keeps insertion order, so the file lists its fields in the order they are
    // written here.
    j["format"] = FormatName;
    j["version"] = FormatVersion;
    j["time"] = c.Time;
    j["model"] = ModelNames[static_cast<size_t>(c.Model)];
    j["serial"] = c.Serial;
    j["firmware"] = c.Firmware;
    j["gas"] = c.Gas;
    j["range"] = c.Range;
    ordered_json regs = ordered_json::object();
    for (const RegisterField& f : kRegisters)
        regs[f.name] = c.*f.member;
    j["registers"] = regs;
    if (c.Lora)
        j["lora"] = LoraJson(c);
    ordered_json panel = ordered_json::object();
    // The panel part is for the reader only: ParseText ignores it, and the raw values decide.
    panel["Версия"] = FirmwareText(c.Firmware);
    for (const PanelValue& v : PanelValues(c, separator))
        panel[v.Name] = Shown(v);
    j["panel"] = panel;
    return j.dump(2) + "\n";
}

Parsed ParseText(const std::string& text)
{
    ordered_json j;
    try {
        j = ordered_json::parse(text);
    } catch (const ordered_json::parse_error& e) {
        // e.byte is where the parser stopped in the text, so the technician can find the fault.
        return { std::nullopt, "файл не в формате JSON (байт " + std::to_string(e.byte) + ")" };
    }
    try {
        // The format is checked before the version, so a foreign JSON file gets the plain "not a
        // settings file" reason.
        if (!j.is_object() || !j.contains("format") || j["format"] != FormatName)
            return { std::nullopt, "это не файл настроек прибора" };
        // A version of 0 or below fails Number's range check; one newer than FormatVersion is
        // refused with both numbers named.
        const int64_t version = Number(j, "", "version", 1, INT32_MAX);
        if (version > FormatVersion)
            return { std::nullopt,
                "версия файла " + std::to_string(version) + " новее, чем читает эта программа ("
                    + std::to_string(FormatVersion) + ")" };
        return { FromJson(j), {} };
    } catch (const Refusal& r) {
        return { std::nullopt, r.reason };
    }
}

} // namespace zor::config
