// SPDX-License-Identifier: MIT
#include "platform/internet/url_file_download.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/internet/internet.h"
#include "platform/internet/url_file_checks.h"
#include "platform/published_file.h"
#include "platform/win_error.h"

namespace platform {

namespace {

using Handle = InternetHandlePtr;
using internet_detail::IsErrorPage;
using internet_detail::TargetName;
using internet_detail::URL_FILE_AGENT;

}  // namespace

// Runs one download straight through: open the session and the address, note the answer's status
// and headers, open the file, then read, judge and write until a read brings no bytes, and commit.
// The order decides which failure is reported when several apply: a 404 for a path the code page
// cannot hold comes back as kHttpStatus, because the name is looked at later. Commit comes last,
// so an earlier return leaves the target as it was.
DWORD DownloadUrlToFile(const char16_t* url, const char16_t* filePath, const UrlFileRules& rules,
                        UrlFileReport* report) {
    UrlFileReport ignored;
    // Bound to a local when the caller wants no report, so the steps below write to it without a
    // null check.
    UrlFileReport& told = report != nullptr ? *report : ignored;
    told = UrlFileReport();
    // The status is evaluated as an argument, so GetLastError() is read before the return destroys
    // the handles, whose closing could change it.
    const auto fail = [&told](UrlFileFailure failure, DWORD status) {
        told.failure = failure;
        return status;
    };
    if (url == nullptr || filePath == nullptr || filePath[0] == u'\0') {
        return fail(UrlFileFailure::kParameter, ERROR_INVALID_PARAMETER);
    }
    // Declared before the address handle, and so destroyed after it.
    const Handle session(
        InternetOpenW(URL_FILE_AGENT, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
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
    // Both headers are kept before the status is judged, so a refused answer, such as a 503, still
    // hands its Retry-After to the caller.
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
        // Stands before the end-of-body test so that an empty body is judged too, as an empty
        // view.
        if (first && rules.acceptFirstBytes != nullptr &&
            !rules.acceptFirstBytes(
                std::string_view(buffer, std::min<DWORD>(bytes, URL_FILE_CHUNK_BYTES)))) {
            return fail(UrlFileFailure::kRefusedStart, ERROR_INVALID_DATA);
        }
        first = false;
        if (bytes == 0) {
            break;
        }
        // A read of 10000 bytes is judged as chunks of 4095, 4095 and 1810.
        for (DWORD at = 0; at < bytes; at += URL_FILE_CHUNK_BYTES) {
            const DWORD chunk = std::min<DWORD>(bytes - at, URL_FILE_CHUNK_BYTES);
            // Counted before the limit is tested: with a limit of 5000, a second full chunk brings
            // the count to 8190, which the report keeps, while a body of exactly 5000 passes.
            told.bodyBytes += chunk;
            if (rules.maxBodyBytes != 0 && told.bodyBytes > rules.maxBodyBytes) {
                return fail(UrlFileFailure::kTooLarge, ERROR_FILE_TOO_LARGE);
            }
            if (IsErrorPage(buffer + at, chunk)) {
                return fail(UrlFileFailure::kErrorPage, ERROR_INVALID_DATA);
            }
        }
        // Reached once all chunks of this read have passed, so a refused chunk keeps the whole
        // read out of the file.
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
