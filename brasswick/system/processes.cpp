// Process and port lookups and name resolution. The facts come from /proc and the C library's
// resolver; the failure values are those of the Windows original, kept for its callers.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "brasswick.h"
#include "platform/code_page.h"
#include "platform/proc_info.h"
#include "platform/process.h"

namespace {

struct CAddressListFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

DWORD GetParentProcessID(DWORD processId) {
    return ReadParentProcessId(processId).value_or(BRASSWICK_NO_PROCESS);
}

DWORD GetProcessIDofAppointedPort(std::int32_t port) {
    return FindTcpPortOwner(port).value_or(BRASSWICK_NO_PROCESS);
}

void TerminateProcessList(DWORD processId) {
    const DWORD parent = GetParentProcessID(processId);
    if (parent != static_cast<DWORD>(::getpid())) {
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
        return INADDR_NONE;
    }
    WideCharToMultiByte(CP_THREAD_ACP, 0, host, -1, name.GetBufferSetLength(bytes), bytes, nullptr,
                        nullptr);
    name.ReleaseBuffer();

    const in_addr_t literal = ::inet_addr(name.GetString());
    if (literal != INADDR_NONE) {
        return literal;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.GetString(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return INADDR_NONE;
    }
    const std::unique_ptr<addrinfo, CAddressListFree> list(found);
    sockaddr_in address{};
    std::memcpy(&address, list->ai_addr, std::min<std::size_t>(sizeof address, list->ai_addrlen));
    return address.sin_addr.s_addr;
}
