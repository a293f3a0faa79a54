// SPDX-License-Identifier: MIT
#include "quillmoth/cli/keyword_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "platform/utf8_check.h"
#include "quillmoth/cli/cli_texts.h"
#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/common/utf8_text.h"

namespace quillmoth {
namespace {

// Turns a keywords file or stream into keywords with their line numbers, and picks the share of
// one machine from them. Reading gathers the whole stream into memory up to a size limit, then
// hands the text to the parser, which checks it line by line. The line number recorded there is
// what the sharding divides by, so both must count lines in the same way.
bool ParseCount(std::string_view digits, int* value) {
    // Nine digits reach at most 999999999, which fits an int; signs and blanks are refused here
    // because they are no digits.
    if (!IsDecimalDigits(digits) || digits.size() > 9) {
        return false;
    }
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), *value);
    return failure == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

bool ParseKeywordList(std::string_view text, std::vector<ListedKeyword>* keywords,
                      std::string* error) {
    // Keywords are added as their lines pass, so after a refusal the list may hold those of
    // earlier lines: go by the return value.
    keywords->clear();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t number = 0;
    while (!text.empty()) {
        // Counted before anything is skipped, so comments and empty lines take numbers too; error
        // texts and shards rely on it.
        ++number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The last line may lack a newline; the rest of the text is then dropped, which ends the
        // loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Checked before comments are skipped, so a comment in another encoding also refuses the
        // file.
        if (!platform::IsWellFormedUtf8(line.data(), line.size())) {
            *error = CliFormat("关键字文件第%zu行不是 UTF-8 文本", number);
            return false;
        }
        if (line.find('\0') != std::string_view::npos) {
            *error = CliFormat("关键字文件第%zu行含有零字节", number);
            return false;
        }
        // Trimmed before the test for "#", so an indented comment is skipped as well, while a "#"
        // further inside a line belongs to the keyword.
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        keywords->push_back({std::string(line), number});
    }
    return true;
}

bool ReadKeywordList(const std::filesystem::path& file, std::vector<ListedKeyword>* keywords,
                     std::string* error) {
    // Cleared here as well as in the parser, so that a failed read leaves no keywords of an
    // earlier call.
    keywords->clear();
    const bool standardInput = file == kStandardInputName;
    const std::string shown = standardInput ? CliText("标准输入") : file.string();
    const auto refuse = [&](int errnoValue) {
        *error = CliFormat(
            "关键字文件无法读取：%s，原因是：%s", shown.c_str(),
            CliSystemReason(std::error_code(errnoValue, std::generic_category())).c_str());
        return false;
    };
    // Read to its end rather than by its size: a pipe, /dev/stdin or <(...) has none.
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return refuse(errno);
    }
    std::string text;
    char block[65536];
    int failure = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        // A signal that interrupts the read is no failure; the read is simply repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Zero bytes mean the end of the stream. errno is saved now, since the close below may
            // change it.
            failure = got < 0 ? errno : 0;
            break;
        }
        // Tested before appending, so the text never grows past the limit even for an endless
        // stream; exactly 16 MiB is still accepted.
        if (text.size() + static_cast<std::size_t>(got) > kMaxKeywordsFileBytes) {
            failure = EFBIG;
            break;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    // Standard input was not opened here, so it is left open for the process.
    if (!standardInput) {
        (void)::close(fd);
    }
    if (failure == EFBIG) {
        *error = CliFormat("关键字文件过大：%s（最多 %d MiB）", shown.c_str(),
                           static_cast<int>(kMaxKeywordsFileBytes / (1024 * 1024)));
        return false;
    }
    if (failure != 0) {
        return refuse(failure);  // a folder, for instance
    }
    return ParseKeywordList(text, keywords, error);
}

bool ParseKeywordShard(std::string_view text, KeywordShard* shard) {
    const std::size_t slash = text.find('/');
    // Parsed into a local, so *shard keeps its value when the text is refused.
    KeywordShard parsed;
    // Only the first slash splits: in "1//4" the second part is "/4", which is no number. With 1
    // <= part <= parts, parts can't be zero, which the division in KeywordsOfShard needs.
    if (slash == std::string_view::npos || !ParseCount(text.substr(0, slash), &parsed.part) ||
        !ParseCount(text.substr(slash + 1), &parsed.parts) || parsed.part < 1 ||
        parsed.part > parsed.parts || parsed.parts > kMaxShardParts) {
        return false;
    }
    *shard = parsed;
    return true;
}

std::vector<ListedKeyword> KeywordsOfShard(const std::vector<ListedKeyword>& keywords,
                                           KeywordShard shard) {
    const auto parts = static_cast<std::size_t>(shard.parts);
    const auto remainder = static_cast<std::size_t>(shard.part - 1);
    std::vector<ListedKeyword> part;
    for (const ListedKeyword& keyword : keywords) {
        if ((keyword.line - 1) % parts == remainder) {
            part.push_back(keyword);
        }
    }
    return part;
}

}  // namespace quillmoth
