// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/html_entities.h"

#include <array>
#include <cstdint>
#include <optional>

#include "brasswick.h"

namespace quillmoth {
namespace {

struct NamedReference {
    std::string_view name;
    char character;
};

constexpr std::array<NamedReference, 5> kNamedReferences{{
    {"quot", '"'},
    {"amp", '&'},
    {"apos", '\''},
    {"lt", '<'},
    {"gt", '>'},
}};

// Longest numeric reference looked at: "#x10FFFF" and a few leading zeros.
constexpr std::size_t kMaxReferenceLength = 12;

void AppendUtf8(std::string& out, std::uint32_t code) {
    char16_t units[3] = {static_cast<char16_t>(code), 0, 0};
    if (code >= 0x10000) {
        units[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
    CStringA utf8;
    if (WideCharToUTF8String(units, &utf8) == 0) {
        out += utf8.Str();
    }
}

std::optional<std::uint32_t> NumericReference(std::string_view body) {
    // `body` is what stands between "&#" and ";".
    int base = 10;
    if (!body.empty() && (body.front() == 'x' || body.front() == 'X')) {
        base = 16;
        body.remove_prefix(1);
    }
    if (body.empty()) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (const char c : body) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        if (code > 0x10FFFF) {
            return std::nullopt;
        }
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return code;
}

}  // namespace

std::string DecodeHtmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t ampersand = text.find('&', position);
        if (ampersand == std::string_view::npos) {
            break;
        }
        out.append(text, position, ampersand - position);
        position = ampersand + 1;
        const std::size_t semicolon = text.substr(position, kMaxReferenceLength + 1).find(';');
        if (semicolon == std::string_view::npos) {
            out += '&';
            continue;
        }
        const std::string_view body = text.substr(position, semicolon);
        bool replaced = false;
        if (!body.empty() && body.front() == '#') {
            if (const auto code = NumericReference(body.substr(1))) {
                AppendUtf8(out, *code);
                replaced = true;
            }
        } else {
            for (const NamedReference& reference : kNamedReferences) {
                if (body == reference.name) {
                    out += reference.character;
                    replaced = true;
                    break;
                }
            }
        }
        if (replaced) {
            position += semicolon + 1;
        } else {
            out += '&';
        }
    }
    out.append(text, position, std::string_view::npos);
    return out;
}

}  // namespace quillmoth
