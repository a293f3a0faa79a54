// SPDX-License-Identifier: MIT
#pragma once
// The host of an engine: the setting named in its profile (QUILLMOTH_BAIDU_HOST, ...), a text
// "scheme://host[:port]" with scheme http or https, read when a crawl starts. Unset or empty,
// the profile's default (the engine's public host over https) applies.

#include <cstdint>
#include <string>
#include <string_view>

#include "quillmoth/harvest/engines/engine_profiles.h"

namespace quillmoth {

struct EngineHost {
    bool secure = true;      // https
    std::string host;        // the host alone: a name, an IPv4 address or a bracketed IPv6 address
    std::uint16_t port = 0;  // 0: the scheme's default port
};

// Parses "scheme://host[:port]" (a trailing "/" is allowed, nothing else after the authority);
// no port, or port 0 (INTERNET_INVALID_PORT_NUMBER), is the scheme's default port. False, and
// `result` untouched, for another scheme, an empty host, a port above 65535 or any character
// after it.
[[nodiscard]] bool ParseEngineHost(std::string_view text, EngineHost* result);

// The engine's host from its setting (or the default). False when the setting holds a value
// that ParseEngineHost refuses; `result` is then untouched.
[[nodiscard]] bool GetEngineHost(const EngineProfile& profile, EngineHost* result);

}  // namespace quillmoth
