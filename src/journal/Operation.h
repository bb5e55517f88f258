#pragma once
// The operations that change a detector, as the journal names them.

#include <iterator>
#include <string_view>

namespace zor::journal {

// The parameter write, address and line settings, zero, span, calibration
// reset, current-output trim, LoRa radio settings, LoRa session keys, the
// closing of the write permission an interrupted operation left open, and
// the function test with test gas (which writes nothing, but is a check of
// the detector on record all the same).
enum class Operation : int {
    Options = 1,
    Interface,
    Zero,
    Span,
    Reset,
    CurrentTrim,
    LoraRadio,
    LoraKeys,
    ClosePermission,
    FunctionTest = 10,
    // A saved configuration written back (or cloned onto another detector).
    RestoreConfig = 11,
    // A new detector given its address, site and settings from a template.
    Commission = 12,
    // Settings found changed since this tool left them: recorded, not done.
    OutsideChange = 13,
};

constexpr std::string_view OperationText(Operation op)
{
    if (op == Operation::RestoreConfig)
        return "Восстановление настроек";
    if (op == Operation::Commission)
        return "Ввод в эксплуатацию";
    if (op == Operation::OutsideChange)
        return "Изменение настроек вне программы";
    constexpr std::string_view texts[] { "Запись параметров", "Запись настроек интерфейса", "Установка нуля (Уст. 0)",
        "Градуировка по ПГС (Град.)", "Сброс градуировки", "Коррекция токового выхода", "Запись настроек LoRa",
        "Запись ключей LoRaWAN", "Закрытие режима записи", "Проверка газом" };
    const int i = static_cast<int>(op) - 1;
    return i >= 0 && i < static_cast<int>(std::size(texts)) ? texts[i] : std::string_view();
}

} // namespace zor::journal
