// SPDX-License-Identifier: MIT
#pragma once
// Many keywords for one run of quillmoth-cli (--keywords-file FILE), and the share of them that
// one of several machines takes (--shard K/N).
//
// The file is UTF-8, one keyword a line. A byte order mark at its start, a CR before each line
// end and blanks (spaces, tabs) around a keyword are dropped; lines left empty and lines whose
// first character is "#" are skipped. A line that is no UTF-8, or holds a zero byte, refuses
// the whole file: a keyword silently mangled would harvest and name the wrong thing.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoth {

struct ListedKeyword {
    std::string text;      // UTF-8
    std::size_t line = 0;  // its line in the file, from 1
};

// The longest keywords file read.
inline constexpr std::uintmax_t kMaxKeywordsFileBytes = 16 * 1024 * 1024;

// The keywords of a keywords file's text, in file order. False, with the reason in *error (UTF-8,
// naming the line), when a line is refused.
[[nodiscard]] bool ParseKeywordList(std::string_view text, std::vector<ListedKeyword>* keywords,
                                    std::string* error);

// The name that stands for standard input.
inline constexpr const char* kStandardInputName = "-";

// The keywords of `file`: a file or any stream that can be read to its end (a pipe, /dev/stdin,
// a process substitution), or standard input for kStandardInputName. False, with the reason in
// *error (UTF-8, naming the file), when it cannot be read, holds more than
// kMaxKeywordsFileBytes, or a line is refused.
[[nodiscard]] bool ReadKeywordList(const std::filesystem::path& file,
                                   std::vector<ListedKeyword>* keywords, std::string* error);

// The part K of N of a list: 1 <= K <= N.
struct KeywordShard {
    int part = 1;   // K
    int parts = 1;  // N
};

inline constexpr int kMaxShardParts = 1000000;

// "K/N" in decimal digits only, 1 <= K <= N <= kMaxShardParts; false for anything else.
[[nodiscard]] bool ParseKeywordShard(std::string_view text, KeywordShard* shard);

// The keywords of part K of N: those on lines K, K + N, K + 2N, ... of the file (a line's number
// counted from 0 leaves K - 1 when divided by N). The line decides, not the keyword's place among
// the keywords, so a machine's share is known from the file alone; the N parts together hold
// every keyword once, whatever N machines run them.
[[nodiscard]] std::vector<ListedKeyword> KeywordsOfShard(const std::vector<ListedKeyword>& keywords,
                                                         KeywordShard shard);

}  // namespace quillmoth
