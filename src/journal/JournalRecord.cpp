#include "journal/JournalRecord.h"

#include "journal/Operation.h"

namespace zor::journal {

bool MarkedChanged(const JournalRecord& record, const Reading& x)
{
    if (x.found.empty() || x.left.empty() || x.found == x.left)
        return false;
    const bool measured
        = x.name == "Концентрация" || x.name == "Температура, °C" || x.name == "Ток, мА" || x.name == "Состояние";
    const bool calibration = record.kind == static_cast<int>(Operation::Zero)
        || record.kind == static_cast<int>(Operation::Span) || record.kind == static_cast<int>(Operation::Reset);
    return !measured || !x.target.empty() || (calibration && x.name == "Концентрация");
}

std::string SerialText(int32_t serial)
{
    return "0" + std::to_string(serial);
}

std::string WithSeparator(const std::string& text, char separator)
{
    std::string out = text;
    const auto digit = [&out](size_t i) { return out[i] >= '0' && out[i] <= '9'; };
    for (size_t i = 1; i + 1 < out.size(); ++i)
        if (out[i] == ',' && digit(i - 1) && digit(i + 1))
            out[i] = separator;
    return out;
}

std::string OutcomeText(const JournalRecord& r)
{
    if (r.kind == static_cast<int>(Operation::FunctionTest))
        return !r.finished ? "прервана" : r.success ? "Годен" : "Не годен";
    return !r.finished ? "прервано" : r.success ? "успешно" : "ошибка";
}

std::string ResultText(const JournalRecord& r)
{
    if (r.finished || r.kind == static_cast<int>(Operation::FunctionTest))
        return r.result;
    return r.confirmed.empty() ? "Прервано до подтверждения первого шага"
                               : "Прервано — последний подтверждённый шаг: " + r.confirmed;
}

} // namespace zor::journal
