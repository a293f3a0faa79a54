// SPDX-License-Identifier: MIT
#include "testing/loopback_names.h"

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSuffix = ".loopback.test";
std::atomic<unsigned long> g_lookups{0};

// Folds ASCII capitals in `text` only, so `suffix` has to be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c =
            tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

// "127-X-Y-Z" as the dotted address 127.X.Y.Z in `address`; false for anything else.
bool LoopbackAddress(std::string_view label, char (&address)[16]) {
    unsigned parts[4] = {};
    int used = 0;
    char rest = '\0';
    const std::string text(label);
    // Exactly 4 conversions means that the trailing %c found nothing: "127-0-0-1" passes,
    // "127-0-0-1x" yields 5 and "127-0-0" yields 3. %n is not counted.
    if (std::sscanf(text.c_str(), "%3u-%3u-%3u-%3u%n%c", &parts[0], &parts[1], &parts[2], &parts[3],
                    &used, &rest) != 4 ||
        static_cast<std::size_t>(used) != text.size() || parts[0] != 127 || parts[1] > 255 ||
        parts[2] > 255 || parts[3] > 255) {
        return false;
    }
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return true;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddrInfo NextGetAddrInfo() {
    // RTLD_NEXT looks behind this object in the search order; a plain lookup could find the
    // getaddrinfo below and recurse. The result is kept after the first call.
    static const auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

}  // namespace

namespace testing_support {

unsigned long LoopbackNameLookups() {
    return g_lookups.load();
}

}  // namespace testing_support

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    if (node == nullptr || !EndsWithNoCase(node, kSuffix)) {
        return NextGetAddrInfo()(node, service, hints, result);
    }
    // Labels before the address label tell names of one address apart.
    std::string_view label(node);
    // "first.127-0-0-1.loopback.test" becomes "first.127-0-0-1" here and "127-0-0-1" after the
    // last dot is cut at.
    label.remove_suffix(kSuffix.size());
    if (const std::size_t dot = label.rfind('.'); dot != std::string_view::npos) {
        label.remove_prefix(dot + 1);
    }
    char address[16] = {};
    if (!LoopbackAddress(label, address)) {
        return EAI_NONAME;
    }
    g_lookups.fetch_add(1);
    // The C library builds the answer (and so frees it) from the numeric address.
    addrinfo numeric = {};
    if (hints != nullptr) {
        numeric = *hints;
    }
    // The caller's hints are const, so the flags change in a copy. AI_NUMERICHOST rules out any
    // name server query.
    numeric.ai_flags |= AI_NUMERICHOST;
    numeric.ai_flags &= ~AI_CANONNAME;
    return NextGetAddrInfo()(address, service, &numeric, result);
}
