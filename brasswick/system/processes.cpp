// SPDX-License-Identifier: MIT
// Process and port lookups and name resolution. The facts come from /proc and the C library's
// resolver; the "none" values are the Windows ones (all bits set for no process, INADDR_NONE for
// a name that does not resolve), kept for callers that test them.

#include "brasswick.h"
#include "platform/code_page.h"
#include "platform/name_resolution.h"
#include "platform/proc_info.h"
#include "platform/process.h"

using platform::CP_THREAD_ACP;
using platform::FindTcpPortOwner;
using platform::GetCurrentProcessId;
using platform::INADDR_NONE_VALUE;
using platform::ParseIPv4Literal;
using platform::ReadParentProcessId;
using platform::ResolveIPv4;
using platform::TerminateProcessById;
using platform::WideCharToMultiByte;

DWORD GetParentProcessID(DWORD processId) {
    return ReadParentProcessId(processId).value_or(BRASSWICK_NO_PROCESS);
}

DWORD GetProcessIDofAppointedPort(std::int32_t port) {
    return FindTcpPortOwner(port).value_or(BRASSWICK_NO_PROCESS);
}

void TerminateProcessList(DWORD processId) {
    const DWORD parent = GetParentProcessID(processId);
    if (parent != GetCurrentProcessId()) {
        (void)TerminateProcessById(parent);  // refuses the "none" value and 0 by itself
    }
    (void)TerminateProcessById(processId);
}

DWORD ResolvDNS(const char16_t* host) {
    if (host == nullptr) {
        return 0;
    }
    CStringA name;
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, host, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return INADDR_NONE_VALUE;
    }
    WideCharToMultiByte(CP_THREAD_ACP, 0, host, -1, name.GetBufferSetLength(bytes), bytes, nullptr,
                        nullptr);
    name.ReleaseBuffer();

    const std::uint32_t literal = ParseIPv4Literal(name.GetString());
    if (literal != INADDR_NONE_VALUE) {
        return literal;
    }
    return ResolveIPv4(name.GetString()).value_or(INADDR_NONE_VALUE);
}
