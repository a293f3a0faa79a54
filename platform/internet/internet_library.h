// SPDX-License-Identifier: MIT
#pragma once
// The library under the internet client, for a program's --version.

#include <string>

#include "platform/win_types.h"

namespace platform {

// The version of the libcurl the internet client runs on, as it reports itself ("7.88.1",
// with its TLS library: "7.88.1 (OpenSSL/3.0.15)"); empty when libcurl cannot be loaded.
PLATFORM_API std::string InternetLibraryVersion();

}  // namespace platform
