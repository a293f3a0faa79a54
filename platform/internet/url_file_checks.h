// SPDX-License-Identifier: MIT
#pragma once
// The judgements every download into a file makes (url_file_download.h), shared by the one-shot
// download and the download pool so that both refuse the same bodies and names.

#include <string>

#include "platform/win_types.h"

namespace platform::internet_detail {

// The user agent of every download into a file.
inline constexpr const char16_t* URL_FILE_AGENT = u" Wendar/1.0 ";

// `url` (UTF-16, not null) as the address a download asks for (UTF-8, the bytes HTTP forbids raw
// in a target percent-encoded) into *address. 0, or ERROR_INTERNET_INVALID_URL without a scheme,
// ERROR_INTERNET_UNRECOGNIZED_SCHEME for one other than http and https.
[[nodiscard]] DWORD DownloadAddress(const char16_t* url, std::string* address);

// Whether a read chunk is a server's error page: its text, the bytes up to its first zero byte,
// holds the GBK "<h1>服务器错误</h1>" and "404", or is exactly "404 File Not Found".
[[nodiscard]] bool IsErrorPage(const char* chunk, DWORD bytes);

// The target as a file-system name (UTF-8) into *name. The path goes through the ANSI code page
// as the narrow file calls take it; a character that the code page cannot hold would silently
// name another file, so such a path is refused instead (false).
[[nodiscard]] bool TargetName(const char16_t* filePath, std::string* name);

}  // namespace platform::internet_detail
