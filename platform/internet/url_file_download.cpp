#include "platform/internet/url_file_download.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/internet/internet.h"
#include "platform/internet/internet_transfer.h"
#include "platform/published_file.h"
#include "platform/win_error.h"

namespace platform {

namespace {

constexpr const char16_t* AGENT = u" Wendar/1.0 ";
// "<h1>服务器错误</h1>" in GBK: the page some servers send instead of a missing file.
constexpr std::string_view ERROR_PAGE_MARKER(
    "\x3C\x68\x31\x3E\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3\x3C\x2F\x68\x31\x3E", 19);
constexpr std::string_view STATUS_MARKER("404");
constexpr std::string_view NOT_FOUND_TEXT("404 File Not Found");

using Handle = InternetHandlePtr;

// A chunk is judged as text: the bytes up to its first zero byte.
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

// The target as a file-system name. The path goes through the ANSI code page as the narrow file
// calls take it; a character that the code page cannot hold would silently name another file,
// so such a path is refused instead.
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

}  // namespace

DWORD DownloadUrlToFile(const char16_t* url, const char16_t* filePath, const UrlFileRules& rules,
                        UrlFileReport* report) {
    UrlFileReport ignored;
    UrlFileReport& told = report != nullptr ? *report : ignored;
    told = UrlFileReport();
    const auto fail = [&told](UrlFileFailure failure, DWORD status) {
        told.failure = failure;
        return status;
    };
    if (url == nullptr || filePath == nullptr || filePath[0] == u'\0') {
        return fail(UrlFileFailure::kParameter, ERROR_INVALID_PARAMETER);
    }
    const Handle session(InternetOpenW(AGENT, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) {
        return fail(UrlFileFailure::kTransfer, GetLastError());
    }
    if (rules.abandon != nullptr) {
        InternetSetAbandonFlag(session.get(), rules.abandon);
    }
    const Handle address(
        InternetOpenUrlW(session.get(), url, nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!address) {
        return fail(UrlFileFailure::kTransfer, GetLastError());
    }
    DWORD httpStatus = 0;
    (void)InternetQueryStatusCode(address.get(), &httpStatus);
    told.httpStatus = static_cast<long>(httpStatus);
    if (std::string retryAfter; InternetQueryHeader(address.get(), "Retry-After", &retryAfter)) {
        told.retryAfter = std::move(retryAfter);
    }
    if (std::string robotsTag; InternetQueryHeader(address.get(), "X-Robots-Tag", &robotsTag)) {
        told.robotsTag = std::move(robotsTag);
    }
    // An error status announces an error page, whatever its body looks like.
    if (httpStatus < 200 || httpStatus > 299) {
        return fail(UrlFileFailure::kHttpStatus, ERROR_INVALID_DATA);
    }
    std::string target;
    if (!TargetName(filePath, &target)) {
        return fail(UrlFileFailure::kName, ERROR_INVALID_NAME);
    }
    platform::CPublishedFile file(std::move(target));
    if (file.OpenError() != ERROR_SUCCESS) {
        return fail(UrlFileFailure::kFile, file.OpenError());
    }
    // The body is read many chunks at a time and written as it came; each chunk is still judged
    // by itself, exactly as if it had been read alone (a read fills its buffer unless the body
    // ends, so the chunks fall at the same places).
    static constexpr DWORD kChunksPerRead = 16;
    static constexpr DWORD kReadBytes = kChunksPerRead * URL_FILE_CHUNK_BYTES;
    char buffer[kReadBytes];
    bool first = true;
    for (;;) {
        DWORD bytes = 0;
        // A read that fails part-way is a failed download, not the end of the body.
        if (!InternetReadFile(address.get(), buffer, kReadBytes, &bytes)) {
            return fail(UrlFileFailure::kTransfer, GetLastError());
        }
        if (first && rules.acceptFirstBytes != nullptr &&
            !rules.acceptFirstBytes(
                std::string_view(buffer, std::min<DWORD>(bytes, URL_FILE_CHUNK_BYTES)))) {
            return fail(UrlFileFailure::kRefusedStart, ERROR_INVALID_DATA);
        }
        first = false;
        if (bytes == 0) {
            break;
        }
        for (DWORD at = 0; at < bytes; at += URL_FILE_CHUNK_BYTES) {
            const DWORD chunk = std::min<DWORD>(bytes - at, URL_FILE_CHUNK_BYTES);
            told.bodyBytes += chunk;
            if (rules.maxBodyBytes != 0 && told.bodyBytes > rules.maxBodyBytes) {
                return fail(UrlFileFailure::kTooLarge, ERROR_FILE_TOO_LARGE);
            }
            if (IsErrorPage(buffer + at, chunk)) {
                return fail(UrlFileFailure::kErrorPage, ERROR_INVALID_DATA);
            }
        }
        if (const DWORD status = file.Write(buffer, bytes); status != ERROR_SUCCESS) {
            return fail(UrlFileFailure::kFile, status);
        }
    }
    if (const DWORD status = file.Commit(); status != ERROR_SUCCESS) {
        return fail(UrlFileFailure::kFile, status);
    }
    return ERROR_SUCCESS;
}

}  // namespace platform
