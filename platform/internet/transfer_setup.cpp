// SPDX-License-Identifier: MIT
#include "platform/internet/transfer_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/internet/internet.h"
#include "platform/internet/internet_session_share.h"

namespace platform::internet_detail {

namespace {

const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Whether libcurl's own bundle of trusted certificates (the system's) is there to be read.
bool DefaultBundleReadable(CURL* e) {
    char* bundle = nullptr;
    return curl_easy_getinfo(e, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle != nullptr &&
           ::access(bundle, R_OK) == 0;
}

}  // namespace

void StartCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Connections are never shared this way: a session's connections have the share of their
// session instead. Transfers on other threads may use it until the process ends.
CURLSH* ProcessWideCaches() {
    static const auto* const caches = new CSessionShare(false);
    return caches->Handle();
}

// libcurl keeps the store it built from a file alone for the connections after, but builds it
// anew for every connection when a folder is named too: for the system's bundle that is about
// 25 ms of work per picture. So the system's folder, which holds the same certificates as its
// bundle, is left out, and a folder named alone is used without a file (its certificates are
// read one by one, only when a handshake needs them).
void SetTrustedCertificates(CURL* e) {
    static const bool s_bDefaultBundle = DefaultBundleReadable(e);
    const char* file = Setting("SSL_CERT_FILE");
    const char* folder = Setting("SSL_CERT_DIR");
    if (file != nullptr) {
        curl_easy_setopt(e, CURLOPT_CAINFO, file);
    } else if (folder != nullptr) {
        curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    }
    if (folder != nullptr) {
        curl_easy_setopt(e, CURLOPT_CAPATH, folder);
    } else if (file != nullptr || s_bDefaultBundle) {
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
}

void SetCommonOptions(CURL* e, Redirects redirects) {
    const InternetLimits limits = GetInternetLimits();
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirects == Redirects::kFollow ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    SetTrustedCertificates(e);
}

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace platform::internet_detail
