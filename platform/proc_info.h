// SPDX-License-Identifier: MIT
#pragma once
// The facts that Windows gives through NtQueryInformationProcess and its TCP owner tables, read
// from /proc: a process's parent, and the process that owns a local IPv4 TCP port.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/win_types.h"

namespace platform {

// The parent of `processId` from /proc/<id>/stat; nothing when no such process is visible.
PLATFORM_API std::optional<DWORD> ReadParentProcessId(DWORD processId);

// The socket inode of the first row of an IPv4 TCP table in /proc/net/tcp layout (header line
// first) whose local port is `port`, in the table's order and whatever the row's state. Rows
// that do not parse are passed over; nothing when no row matches.
PLATFORM_API std::optional<std::uint64_t> FindTcpSocketByLocalPort(std::string_view table,
                                                                   int port);

// The first process, in /proc's order, that holds a descriptor of socket `inode`; nothing when
// none is visible (inode 0 is no socket: rows waiting out their close have no holder).
PLATFORM_API std::optional<DWORD> FindSocketHolder(std::uint64_t inode);

// The owner of local IPv4 TCP port `port` (host order, 0 to 65535): the holder of the first
// matching row of /proc/net/tcp.
PLATFORM_API std::optional<DWORD> FindTcpPortOwner(int port);

}  // namespace platform
