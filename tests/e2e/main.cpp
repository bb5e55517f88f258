// The window tests run on one QApplication, offscreen, with a configuration
// directory of their own: what they keep for the next run must neither come
// from nor reach the user's.
#include "company/Detached.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    int status = 0;
    {
        qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    // A sync with the company's server a test left waiting on a server that
    // never answers ends with the program, as zor-tool's does.
    return zor::company::EndProgram(status);
}
