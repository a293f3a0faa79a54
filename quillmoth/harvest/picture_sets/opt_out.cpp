// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/opt_out.h"

#include <cctype>

namespace quillmoth {
namespace {

// Decides whether an X-Robots-Tag value forbids use for AI. OptsOutOfAi cuts the value at its
// commas, drops a robot name, trims with Trimmed and compares whole words with SameLetters,
// stopping at the first match.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// `lower` must already be in lower case, since only `text` is folded.
bool SameLetters(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be.
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool OptsOutOfAi(std::string_view value) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        std::string_view directive = value.substr(0, comma);
        // "otherbot: noai" names a robot before its directive.
        if (const std::size_t colon = directive.find(':'); colon != std::string_view::npos) {
            // "otherbot: noai" leaves " noai", whose blank is trimmed next.
            directive.remove_prefix(colon + 1);
        }
        directive = Trimmed(directive);
        if (SameLetters(directive, "noai") || SameLetters(directive, "noimageai")) {
            return true;
        }
        // No comma means that this was the last directive.
        if (comma == std::string_view::npos) {
            break;
        }
        value.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace quillmoth
