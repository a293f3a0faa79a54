// SPDX-License-Identifier: MIT
// The C run-time's command-line rules, written out once for every caller that starts a program.

#include "platform/command_line.h"

#include <cstddef>

namespace platform {

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// The program word has simpler rules than the rest: quotes toggle, backslashes are plain.
std::size_t ReadProgramWord(std::u16string_view line, std::u16string* word) {
    // Returns the number of units read and stops on the blank without consuming it. The line
    // C:\a\"b c" d gives C:\a\b c, because the backslash does not protect the quote.
    std::size_t at = 0;
    bool quoted = false;
    while (at < line.size()) {
        const char16_t unit = line[at];
        if (unit == u'"') {
            quoted = !quoted;
        } else if (IsBlank(unit) && !quoted) {
            break;
        } else {
            word->push_back(unit);
        }
        ++at;
    }
    return at;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> words;
    if (line.empty() || IsBlank(line[0])) {
        // A program word cannot start with a blank; Windows reads an empty program name there.
        std::size_t first = 0;
        // Only blanks means no words at all. Otherwise the empty program word is added and the
        // rest is read as arguments: "  echo a" gives "", echo, a.
        while (first < line.size() && IsBlank(line[first])) {
            ++first;
        }
        if (first == line.size()) {
            return words;
        }
        words.emplace_back();
        line.remove_prefix(first);
    } else {
        std::u16string program;
        line.remove_prefix(ReadProgramWord(line, &program));
        words.push_back(std::move(program));
    }

    std::size_t at = 0;
    while (true) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        if (at == line.size()) {
            break;
        }
        std::u16string word;
        bool quoted = false;
        // Each pass takes a run of backslashes with the quote behind it, if there is one, or else
        // a single ordinary unit, so `at` always advances. An unclosed quote runs to the end of
        // the line.
        while (at < line.size() && (quoted || !IsBlank(line[at]))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == u'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == u'"') {
                word.append(backslashes / 2, u'\\');
                // The odd backslash escapes the quote and leaves `quoted` as it was: \\\" gives
                // \".
                if (backslashes % 2 == 1) {
                    word.push_back(u'"');
                } else if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                    // The first quote of the pair is skipped here and the second by the shared
                    // step below; the quoted part stays open.
                    word.push_back(u'"');
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                word.append(backslashes, u'\\');
                // After a run of backslashes the next unit waits for the next pass, since it may
                // be a blank that ends the word or lie past the end of the line.
                if (backslashes == 0) {
                    word.push_back(line[at]);
                    ++at;
                }
            }
        }
        // Added even when empty, which is how "" becomes an empty argument.
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace platform
