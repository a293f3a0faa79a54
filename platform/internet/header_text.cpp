// SPDX-License-Identifier: MIT
#include "platform/internet/header_text.h"

#include <algorithm>
#include <cctype>

#include "platform/code_page.h"

namespace platform::internet_detail {

// Only `text` is folded, so a capital in `lowerPrefix` can never match: "Content" fails even
// against "Content-Type".
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

std::string LowerName(std::string_view line) {
    // Without a colon, find gives npos and the whole line is taken as the name.
    std::string name(line.substr(0, line.find(':')));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.pop_back();
    }
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool HeaderValue(std::string_view raw, std::string_view lowerName, std::string* value) {
    for (std::string_view line : HeaderLines(raw)) {
        const std::size_t colon = line.find(':');
        // A status line such as "HTTP/1.1 200 OK" has no colon and is skipped. The first match
        // wins, and *value stays untouched when nothing matches.
        if (colon == std::string_view::npos || LowerName(line) != lowerName) {
            continue;
        }
        std::string_view rest = line.substr(colon + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        while (!rest.empty() &&
               (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t')) {
            rest.remove_suffix(1);
        }
        *value = rest;
        return true;
    }
    return false;
}

// The views point into `text`, which must outlive them. "A: 1\r\n\r\n" gives the single line "A:
// 1", as the closing blank line is dropped.
std::vector<std::string_view> HeaderLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
        // After a last line without LF this is size + 1, which still ends the loop.
        start = end + 1;
    }
    return lines;
}

std::string Utf8(const char16_t* text, int length) {
    if (text == nullptr || length == 0) {
        return {};
    }
    // A negative length means terminated text; the terminator is not counted, so it never reaches
    // the result.
    if (length < 0) {
        length = static_cast<int>(std::char_traits<char16_t>::length(text));
        if (length == 0) {
            return {};
        }
    }
    // One pass into room for the longest result: a UTF-16 unit is at most three UTF-8 bytes.
    std::string result(static_cast<std::size_t>(length) * 3, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(),
                                          static_cast<int>(result.size()), nullptr, nullptr);
    // Cuts the spare room: "é" gets 3 bytes and keeps 2. A failed conversion returns 0 and gives
    // an empty string.
    result.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
    return result;
}

}  // namespace platform::internet_detail
