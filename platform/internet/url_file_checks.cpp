// SPDX-License-Identifier: MIT
#include "platform/internet/url_file_checks.h"

#include <cstring>

#include "platform/code_page.h"
#include "platform/internet/header_text.h"
#include "platform/internet/internet.h"
#include "platform/win_error.h"

namespace platform::internet_detail {

namespace {

// "<h1>服务器错误</h1>" in GBK: the page some servers send instead of a missing file.
constexpr std::string_view ERROR_PAGE_MARKER(
    "\x3C\x68\x31\x3E\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3\x3C\x2F\x68\x31\x3E", 19);
constexpr std::string_view STATUS_MARKER("404");
constexpr std::string_view NOT_FOUND_TEXT("404 File Not Found");

// The URL with the bytes HTTP forbids raw percent-encoded after its authority; scheme and host
// go as they are.
std::string PrepareUrl(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return url;
    }
    const std::size_t pathStart = url.find_first_of("/?#", schemeEnd + 3);
    if (pathStart == std::string::npos) {
        return url;
    }
    return url.substr(0, pathStart) + EncodeRequestTarget(url.substr(pathStart));
}

}  // namespace

DWORD DownloadAddress(const char16_t* url, std::string* address) {
    *address = PrepareUrl(Utf8(url));
    // An address names its scheme; libcurl would guess one for a bare host name.
    if (!StartsWithNoCase(*address, "http://") && !StartsWithNoCase(*address, "https://")) {
        return address->find("://") == std::string::npos ? ERROR_INTERNET_INVALID_URL
                                                         : ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    }
    return ERROR_SUCCESS;
}

bool IsErrorPage(const char* chunk, DWORD bytes) {
    const auto* zero = static_cast<const char*>(std::memchr(chunk, '\0', bytes));
    const std::string_view text(chunk,
                                zero != nullptr ? static_cast<std::size_t>(zero - chunk) : bytes);
    if (text.find(ERROR_PAGE_MARKER) != std::string_view::npos &&
        text.find(STATUS_MARKER) != std::string_view::npos) {
        return true;
    }
    return text == NOT_FOUND_TEXT;
}

bool TargetName(const char16_t* filePath, std::string* name) {
    // Each conversion goes in one pass into room for its longest result: a UTF-16 unit is at
    // most four bytes of any code page, and a byte at most one unit back.
    const std::u16string_view path(filePath);
    std::string narrow(path.size() * 4, '\0');
    const int narrowBytes =
        WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), narrow.data(),
                            static_cast<int>(narrow.size()), nullptr, nullptr);
    if (narrowBytes <= 0) {
        return false;
    }
    std::u16string back(static_cast<std::size_t>(narrowBytes), u'\0');
    const int wideUnits = MultiByteToWideChar(CP_ACP, 0, narrow.data(), narrowBytes, back.data(),
                                              static_cast<int>(back.size()));
    if (wideUnits <= 0 || std::u16string_view(back.data(), wideUnits) != path) {
        return false;
    }
    *name = internet_detail::Utf8(path.data(), static_cast<int>(path.size()));
    return !name->empty();
}

}  // namespace platform::internet_detail
