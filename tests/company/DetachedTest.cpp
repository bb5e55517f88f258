// The program's end while work with the company's server may still run on
// a detached thread: no exit handler runs under it (OpenSSL's frees the
// locks a SCRAM login or a TLS read takes, and the thread crashes the
// program on its way out); with none running, the C library's exit as ever.

#include "company/Detached.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace zor::company {
namespace {

int toldFd = -1;

TEST(DetachedTest, TheProgramEndsWithoutExitHandlersOnlyWhileDetachedWorkRuns)
{
    for (const bool working : { true, false }) {
        SCOPED_TRACE(working ? "work running" : "none");
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(told[0]);
            toldFd = told[1];
            // An exit handler, as OpenSSL registers one.
            std::atexit([] {
                if (write(toldFd, "x", 1) != 1)
                    _exit(1);
            });
            int never[2];
            if (pipe(never) != 0)
                _exit(1);
            if (working)
                RunDetached([wait = never[0]] {
                    char c;
                    while (read(wait, &c, 1) != 0) { }
                });
            std::exit(EndProgram(7));
        }
        close(told[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 7);
        char c = 0;
        EXPECT_EQ(read(told[0], &c, 1), working ? 0 : 1) << "the exit handlers ran";
        close(told[0]);
    }
    EXPECT_FALSE(DetachedRunning());
}

} // namespace
} // namespace zor::company
