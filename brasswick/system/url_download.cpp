// SPDX-License-Identifier: MIT
// DownloadUrlFile: one address, its body streamed in fixed chunks into a file.

#include "brasswick.h"
#include "platform/internet/url_file_download.h"

bool DownloadUrlFile(const char16_t* url, const char16_t* filePath) {
    // As a library function it takes a body of any size; only the error pages are refused.
    return platform::DownloadUrlToFile(url, filePath) == ERROR_SUCCESS;
}
