#include "journal/JournalRecord.h"

namespace zor::journal {

std::string SerialText(int32_t serial)
{
    return "0" + std::to_string(serial);
}

std::string OutcomeText(const JournalRecord& r)
{
    return !r.finished ? "прервано" : r.success ? "успешно" : "ошибка";
}

std::string ResultText(const JournalRecord& r)
{
    if (r.finished)
        return r.result;
    return r.confirmed.empty() ? "Прервано до подтверждения первого шага"
                               : "Прервано — последний подтверждённый шаг: " + r.confirmed;
}

} // namespace zor::journal
