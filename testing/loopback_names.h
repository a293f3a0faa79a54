// SPDX-License-Identifier: MIT
#pragma once
// Test support: host names that stand for loopback addresses, answered without /etc/hosts and
// without a name server. A program that carries loopback_names.cpp (linked in with its symbols
// exported, so that libraries bind to its getaddrinfo, or preloaded) resolves
// "127-X-Y-Z.loopback.test" to 127.X.Y.Z itself and counts each such lookup; labels before the
// address label ("first.127-0-0-1.loopback.test") make further names of the same address. Every
// other name goes to the C library unchanged. A name under loopback.test that is no loopback
// address is not found, so none of these names ever reaches a name server.

namespace testing_support {

// Lookups of loopback.test names answered so far in this process.
unsigned long LoopbackNameLookups();

}  // namespace testing_support
