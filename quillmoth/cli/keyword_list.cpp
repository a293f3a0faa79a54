#include "quillmoth/cli/keyword_list.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>

#include "platform/utf8_check.h"
#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/common/utf8_text.h"

namespace quillmoth {
namespace {

std::string ReasonText(const std::error_code& error) {
    return Utf8Of(quillmoth::SystemReasonText(error));
}

bool ParseCount(std::string_view digits, int* value) {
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
    keywords->clear();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!platform::IsWellFormedUtf8(line.data(), line.size())) {
            *error = "关键字文件第" + std::to_string(number) + "行不是 UTF-8 文本";
            return false;
        }
        if (line.find('\0') != std::string_view::npos) {
            *error = "关键字文件第" + std::to_string(number) + "行含有零字节";
            return false;
        }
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
    keywords->clear();
    const auto refuse = [&](int errnoValue) {
        *error = "关键字文件无法读取：" + file.string() + "，原因是：" +
                 ReasonText(std::error_code(errnoValue, std::generic_category()));
        return false;
    };
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return refuse(errno != 0 ? errno : ENOENT);
    }
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(file, failure);
    if (failure) {
        return refuse(failure.value());  // a folder, for instance
    }
    if (size > kMaxKeywordsFileBytes) {
        *error = "关键字文件过大：" + file.string() + "（最多 " +
                 std::to_string(kMaxKeywordsFileBytes / (1024 * 1024)) + " MiB）";
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        return refuse(EIO);
    }
    return ParseKeywordList(text, keywords, error);
}

bool ParseKeywordShard(std::string_view text, KeywordShard* shard) {
    const std::size_t slash = text.find('/');
    KeywordShard parsed;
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
