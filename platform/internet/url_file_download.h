// SPDX-License-Identifier: MIT
#pragma once
// The one-shot download of an address into a file, behind the library's DownloadUrlFile and the
// harvest's picture downloads: one session and one connection per call, user agent
// " Wendar/1.0 ", proxies from the environment, redirects followed (http and https only).
//
// The body takes the target's name only when the whole download has succeeded (published_file.h:
// an unnamed file linked into place, or a temporary renamed): a failed, refused or abandoned
// download leaves neither a partial file nor a damaged earlier file at the target, and no
// temporary.
//
// What is refused:
// - a final response whose status is not 2xx;
// - a 4095-byte read chunk that is a server's error page instead of the file: its text up to its
//   first zero byte holds the GBK "<h1>服务器错误</h1>" and "404", or is exactly
//   "404 File Not Found" (each chunk is judged by itself);
// - a body whose first bytes the caller's rules do not accept;
// - a body longer than the caller's limit.
// The transfer limits and the abandon flag of platform/internet/internet.h apply to every call.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace platform {

// Bytes of one read chunk, and so the most the first-bytes judgement is shown.
constexpr DWORD URL_FILE_CHUNK_BYTES = 4095;

struct UrlFileRules {
    // The longest body kept; a longer one fails with ERROR_FILE_TOO_LARGE as soon as it passes
    // the limit. 0: any length.
    std::uint64_t maxBodyBytes = 0;
    // Judges the body's first chunk (URL_FILE_CHUNK_BYTES bytes, fewer when the body is shorter,
    // empty for an empty body) before anything is written; false refuses the download. Null:
    // every body is accepted.
    bool (*acceptFirstBytes)(std::string_view firstBytes) = nullptr;
    // While it reads true the transfer is abandoned (ERROR_INTERNET_OPERATION_CANCELLED); null:
    // never. Read from other threads' writes, so it may be set at any moment.
    const std::atomic<bool>* abandon = nullptr;
};

// What became of a download, beside its status code: for a caller that tells failures apart
// (whether to try again, what to record).
enum class UrlFileFailure {
    kNone,          // it succeeded
    kParameter,     // a null address or path, or an empty path
    kTransfer,      // the internet client failed to open the address or to read the body
    kHttpStatus,    // the final status was not 2xx
    kErrorPage,     // a chunk was a server's error page
    kRefusedStart,  // the rules refused the first bytes
    kTooLarge,      // the body passed the rules' limit
    kName,          // the path holds a character the ANSI code page cannot
    kFile,          // the file could not be created, written or put in place
};

struct UrlFileReport {
    UrlFileFailure failure = UrlFileFailure::kNone;
    long httpStatus = 0;                    // of the final response; 0 when none came
    std::optional<std::string> retryAfter;  // the final response's Retry-After, when it had one
    std::optional<std::string> robotsTag;   // and its first X-Robots-Tag
    std::uint64_t bodyBytes = 0;            // body bytes received
};

// Downloads `url` (http or https, scheme required) into `filePath`, whose folder must exist.
// The path is first carried through the ANSI code page as the narrow file calls take it: a path
// with a character the code page cannot hold is refused rather than saved under another name.
// Returns 0 on success, or: ERROR_INVALID_PARAMETER for a null address or path or an empty path;
// the internet client's code when the address cannot be opened or a read fails (12002 for a
// stalled or too slow transfer, 12017 when abandoned, ...); ERROR_INVALID_DATA (13) for a
// status that is not 2xx, an error page or refused first bytes; ERROR_INVALID_NAME for a path
// the code page cannot hold; ERROR_FILE_TOO_LARGE beyond the rules' limit; the file system's
// code when the file cannot be created, written or put in place. Safe on several threads at once.
// `report`, when given, is filled in on every path (a fresh report first).
[[nodiscard]] PLATFORM_API DWORD DownloadUrlToFile(const char16_t* url, const char16_t* filePath,
                                                   const UrlFileRules& rules = {},
                                                   UrlFileReport* report = nullptr);

}  // namespace platform
