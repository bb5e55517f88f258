// What the technician reads on Windows when a port, a network bus or the
// company's server cannot be had: the system's error through the project's
// own into the window's Russian words.

#include "company/Server.h"
#include "link/PortOpenError.h"
#include "link/Win32Comm.h"
#include "link/Winsock.h"

#include <gtest/gtest.h>

#include <winsock2.h>

namespace zor::win32 {
namespace {

// A COM port that did not open: another program holding it, no such port or
// an adapter pulled out, each told as what it is.
TEST(Win32Failures, AComPortThatDidNotOpenIsToldWhy)
{
    struct Case {
        DWORD err;
        const char* says;
    };
    const Case cases[] = {
        { ERROR_ACCESS_DENIED, "Порт COM3 занят другой программой. Закройте её и повторите." },
        { ERROR_SHARING_VIOLATION, "Порт COM3 занят другой программой." },
        { ERROR_FILE_NOT_FOUND, "Порт COM3 не найден: устройство отключено." },
        { ERROR_DEVICE_REMOVED, "Порт COM3 не найден: устройство отключено." },
        { ERROR_DEVICE_NOT_CONNECTED, "Порт COM3 не найден: устройство отключено." },
        { ERROR_GEN_FAILURE, "Порт COM3 не отвечает (ошибка ввода-вывода)." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        OpenFailure f;
        f.port = "COM3";
        f.error = PortErrorFromWin32(c.err);
        EXPECT_NE(OpenFailureText(f).find(c.says), std::string::npos) << OpenFailureText(f);
    }
}

TEST(Win32Failures, WinsockErrorsOfAConnectAreTheProjectsOwn)
{
    struct Case {
        int err;
        PortError error;
    };
    const Case cases[] = {
        { 0, PortError::None },
        { WSAECONNREFUSED, PortError::Refused },
        { WSAENETUNREACH, PortError::Unreachable },
        { WSAEHOSTUNREACH, PortError::Unreachable },
        { WSAENETDOWN, PortError::Unreachable },
        { WSAETIMEDOUT, PortError::TimedOut },
        { WSAHOST_NOT_FOUND, PortError::HostUnknown },
        { WSANO_DATA, PortError::HostUnknown },
        { WSAEACCES, PortError::AccessDenied },
        { WSAEMFILE, PortError::OutOfResources },
        { WSAENOBUFS, PortError::OutOfResources },
        { WSAEADDRNOTAVAIL, PortError::BadAddress },
        { WSAEINVAL, PortError::Other },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(ConnectErrorFromWsa(c.err), c.error);
    }
}

// The Windows build's libpq has no TLS: a server that asks for it is
// refused before anything is sent, in words the administrator can act on
// (and not as a certificate that failed).
TEST(Win32Failures, ACompanyServerThatRequiresTlsIsToldTheBuildHasNone)
{
    for (const char* mode : { "require", "verify-ca", "verify-full" }) {
        SCOPED_TRACE(mode);
        const company::Server server(std::string("host=127.0.0.1 port=1 dbname=zor sslmode=") + mode);
        EXPECT_FALSE(server.Connected());
        EXPECT_NE(
            server.Reason().find("защищённое соединение (TLS) эта сборка программы не поддерживает"), std::string::npos)
            << server.Reason();
    }
}

} // namespace
} // namespace zor::win32
