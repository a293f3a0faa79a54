// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/engines/engine_host.h"

#include <cctype>
#include <cstdlib>

namespace quillmoth {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool ParsePort(std::string_view digits, std::uint16_t* port) {
    if (digits.empty() || digits.size() > 5) {
        return false;
    }
    std::uint32_t value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    if (value > 65535) {
        return false;
    }
    *port = static_cast<std::uint16_t>(value);
    return true;
}

bool IsHostCharacter(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_';
}

}  // namespace

bool ParseEngineHost(std::string_view text, EngineHost* result) {
    EngineHost parsed;
    if (StartsWith(text, "https://")) {
        parsed.secure = true;
        text.remove_prefix(8);
    } else if (StartsWith(text, "http://")) {
        parsed.secure = false;
        text.remove_prefix(7);
    } else {
        return false;
    }
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    std::string_view host = text;
    std::string_view port;
    if (StartsWith(text, "[")) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        host = text.substr(0, close + 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return false;
            }
            port = rest.substr(1);
            if (port.empty()) {
                return false;
            }
        }
        for (const char character : host.substr(1, host.size() - 2)) {
            const auto byte = static_cast<unsigned char>(character);
            if (!(std::isxdigit(byte) || byte == ':' || byte == '.')) {
                return false;
            }
        }
    } else {
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
            if (port.empty()) {
                return false;
            }
        }
        if (host.empty()) {
            return false;
        }
        for (const char character : host) {
            if (!IsHostCharacter(character)) {
                return false;
            }
        }
    }
    if (!port.empty() && !ParsePort(port, &parsed.port)) {
        return false;
    }
    parsed.host = std::string(host);
    *result = std::move(parsed);
    return true;
}

bool GetEngineHost(const EngineProfile& profile, EngineHost* result) {
    const char* setting = std::getenv(profile.hostSetting);
    if (setting == nullptr || *setting == '\0') {
        setting = profile.defaultHost;
    }
    return ParseEngineHost(setting, result);
}

}  // namespace quillmoth
