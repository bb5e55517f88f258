#pragma once
// An exception answer as the technician reads it: its code, as the exchange
// log writes it, and what the code means.

#include <cstdint>
#include <string>

namespace zor {

// "Ошибка #3 (недопустимое значение)"; a code without a meaning of its own
// reads "Ошибка #9".
std::string ExceptionText(uint8_t code);

} // namespace zor
