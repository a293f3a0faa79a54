#pragma once
// Test support: TCP sockets on 127.0.0.1 with ephemeral ports, for the tests' own servers.

namespace testing_support {

// A socket listening on an ephemeral loopback port, which goes into *port. Throws
// std::runtime_error when none can be had. The caller closes it.
int ListenOnLoopback(unsigned short* port);

// A loopback port on which nobody listens (taken, then given back): connecting is refused.
unsigned short UnusedLoopbackPort();

}  // namespace testing_support
