#pragma once
// Work with the company's server on a thread the program never waits for
// (a sync, a test of the connection: a server slow to answer must not hold
// the window, not even when it closes), and the program's end while such
// work may still be inside libpq. The C library's exit would run the
// libraries' exit handlers under it: OpenSSL's frees the locks its hashing
// takes, and the thread's next SCRAM login or TLS read crashes the program
// on its way out. So the program then ends without them; what it keeps is
// written and closed by then (the sync's own journal connection is left in
// WAL, as after a power cut, and its batch is sent again whole).

#include <functional>

namespace zor::company {

// Runs work on a detached thread, counted until the work and everything it
// holds are gone.
void RunDetached(std::function<void()> work);
// Whether detached work may still be running.
bool DetachedRunning();
// The status for main to return; or, while detached work may still be
// running, the program ended here with that status, standard output and
// error flushed, no exit handler run.
int EndProgram(int status);

} // namespace zor::company
