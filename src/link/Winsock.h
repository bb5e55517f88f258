#pragma once
// Winsock, for the network bus (TcpSocketWin32.cpp) and the simulator's
// TCP side: started once for the program, and its errors in the project's
// terms, made by a pure function so that each can be checked without a
// network.

#include "link/PortError.h"

namespace zor::win32 {

// Starts Winsock 2.2 the first time; later calls do nothing. Winsock stays
// up until the program ends.
void StartWinsock();

// The error of a connection to a network bus that did not come about (a
// WSA error code).
PortError ConnectErrorFromWsa(int err);

} // namespace zor::win32
