// SPDX-License-Identifier: MIT
#include "platform/internet/internet_library.h"

#include <curl/curl.h>

namespace platform {

std::string InternetLibraryVersion() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || info->version == nullptr) {
        return {};
    }
    std::string version = info->version;
    if (info->ssl_version != nullptr && *info->ssl_version != 0) {
        version += std::string(" (") + info->ssl_version + ")";
    }
    return version;
}

}  // namespace platform
