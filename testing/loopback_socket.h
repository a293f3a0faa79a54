// SPDX-License-Identifier: MIT
#pragma once
// Test support: TCP sockets on 127.0.0.1 with ephemeral ports, for the tests' own servers.

namespace testing_support {

// A socket bound to an ephemeral loopback port, which goes into *port, and listening to nothing:
// connecting to it is refused. Throws std::runtime_error when none can be had. The caller
// closes it.
int BindLoopback(unsigned short* port);

// The same, listening.
int ListenOnLoopback(unsigned short* port);

// A loopback port on which nobody listens (taken, then given back): connecting is refused.
unsigned short UnusedLoopbackPort();

}  // namespace testing_support
