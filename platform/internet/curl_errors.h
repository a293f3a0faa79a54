// SPDX-License-Identifier: MIT
#pragma once
// The ERROR_INTERNET_* codes (platform/win_error.h) that libcurl's results stand for.

#include <curl/curl.h>

#include "platform/win_types.h"

namespace platform::internet_detail {

// The ERROR_INTERNET_* code for a libcurl result.
DWORD InternetErrorFromCurl(CURLcode code);

}  // namespace platform::internet_detail
