/*
 * Words an exception code as "Ошибка #N", adding a meaning in parentheses for codes 1 to 6, 10 and
 * 11 only.
 */
#include "device/ExceptionText.h"

namespace zor {

std::string ExceptionText(uint8_t code)
{
    const char* meaning = nullptr;
    switch (code) {
    case 1:
        meaning = "недопустимая функция";
        break;
    case 2:
        meaning = "недопустимый адрес регистра";
        break;
    case 3:
        meaning = "недопустимое значение";
        break;
    case 4:
        meaning = "сбой прибора";
        break;
    case 5:
        meaning = "запрос принят, выполняется";
        break;
    case 6:
        meaning = "прибор занят";
        break;
    case 10:
        meaning = "шлюз: нет пути к прибору";
        break;
    case 11:
        meaning = "шлюз: прибор не ответил";
        break;
    default:
        break;
    }
    // The uint8_t code is widened, so it prints as a decimal number and not as a character.
    const std::string text = "Ошибка #" + std::to_string(code);
    return meaning ? text + " (" + meaning + ")" : text;
}

} // namespace zor
