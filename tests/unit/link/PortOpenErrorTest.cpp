// The explanations of a port that did not open (the facts they are made of
// are PortFactsTest's).

#include "link/PortOpenError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zor;

namespace {

// One table row: a label printed when the row fails, the OpenFailure given to OpenFailureText,
// fragments that must each occur somewhere in the text, and fragments that must not. Matching is
// by substring, so the order and the rest of the wording stay free to change.
struct TextCase {
    const char* what;
    OpenFailure failure;
    std::vector<std::string> says;
    std::vector<std::string> saysNot;
};

// Each PortError kind is covered at least once. Serial ports are named by device path and network
// ports by a scheme-prefixed address. The extra facts (group, user, holder, a running
// ModemManager, a brltty adapter) are set only in the rows that check how they change the advice.
TEST(OpenFailureText, SaysWhatFailedAndWhatToDo)
{
    const std::string port = "/dev/ttyUSB0";
    const std::string net = "tcp://10.0.0.5:502";
    const std::string modemManager = "ModemManager";
    const std::string brltty = "brltty";
    // Builds an OpenFailure with only the port and the error set; the optional function pointer
    // fills in further facts. The table's editors capture nothing, so they convert to this plain
    // pointer, and the port names reach the factory as arguments instead.
    const auto failure = [](std::string name, PortError error, void (*more)(OpenFailure&) = nullptr) {
        OpenFailure f;
        f.port = std::move(name);
        f.error = error;
        if (more)
            more(f);
        return f;
    };
    // Where a fact is absent, saysNot checks that its advice does not leak in. A busy port without
    // modemManager must not name ModemManager, a missing port without brlttyAdapter must not name
    // brltty, and a refused network connection must not talk of an adapter.
    const TextCase cases[] = {
        { "no permission",
            failure(port, PortError::AccessDenied,
                [](OpenFailure& f) {
                    // A group other than root: the text is expected to give the usermod command
                    // for that group and user, then tell them to log out and in again.
                    f.group = "dialout";
                    f.user = "ivan";
                }),
            { "Нет доступа к порту /dev/ttyUSB0", "группе dialout", "sudo usermod -aG dialout ivan",
                "выйдите из системы и войдите снова" },
            {} },
        { "no permission, the node is root's",
            failure(port, PortError::AccessDenied,
                [](OpenFailure& f) {
                    // With the node in group root, the advice turns to an administrator, and
                    // usermod must not appear.
                    f.group = "root";
                    f.user = "ivan";
                }),
            { "Нет доступа к порту /dev/ttyUSB0", "администратора" }, { "usermod" } },
        { "busy, holder known", failure(port, PortError::Busy, [](OpenFailure& f) { f.holder = "minicom (PID 4242)"; }),
            { "Порт /dev/ttyUSB0 занят программой minicom (PID 4242)", "Закройте её" }, { modemManager } },
        { "busy, holder hidden", failure(port, PortError::Busy), { "занят другой программой" }, { modemManager } },
        { "busy ttyACM while ModemManager runs",
            failure("/dev/ttyACM0", PortError::Busy, [](OpenFailure& f) { f.modemManager = true; }),
            { "занят другой программой", modemManager, "sudo systemctl stop ModemManager" }, {} },
        { "missing", failure(port, PortError::NotFound), { "Порт /dev/ttyUSB0 не найден", "обновлённом списке" },
            { brltty } },
        { "missing right after plugging in while brltty runs",
            failure(port, PortError::NotFound, [](OpenFailure& f) { f.brlttyAdapter = "CH340"; }),
            { "не найден", "Адаптер CH340", "sudo apt remove brltty" }, {} },
        { "no serial port", failure("/tmp/x", PortError::NotATerminal), { "/tmp/x — не последовательный порт" }, {} },
        { "settings refused", failure(port, PortError::InvalidSetting), { "не принимает настройки линии", "«...»" },
            {} },
        { "i/o error", failure(port, PortError::Io), { "ошибка ввода-вывода", "Отключите адаптер" }, {} },
        { "anything else", failure(port, PortError::Other), { "Не удалось открыть порт /dev/ttyUSB0" }, {} },
        { "network: connection refused", failure(net, PortError::Refused),
            { "Сетевой порт tcp://10.0.0.5:502 не принимает соединение", "номер порта" }, { "адаптер" } },
        { "network: no route", failure(net, PortError::Unreachable), { "недоступен", "сетевое подключение" }, {} },
        { "network: no answer", failure(net, PortError::TimedOut), { "не установлено за 3 с" }, {} },
        { "network: unknown host", failure(net, PortError::HostUnknown), { "Узел сетевого порта", "не найден" }, {} },
        { "network: no address", failure("tcp://host", PortError::BadAddress),
            { "tcp://host — не сетевой адрес", "tcp://УЗЕЛ:ПОРТ", "rtu-tcp://УЗЕЛ:ПОРТ" }, {} },
    };
    // Each fragment is looked up on its own. A failure prints the case label, the fragment and the
    // whole text, so the actual wording can be seen next to what was expected.
    for (const TextCase& c : cases) {
        const std::string text = OpenFailureText(c.failure);
        for (const std::string& s : c.says)
            EXPECT_NE(text.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;
        for (const std::string& s : c.saysNot)
            EXPECT_EQ(text.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;
    }
}

} // namespace
