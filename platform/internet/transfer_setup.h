// SPDX-License-Identifier: MIT
#pragma once
// What every transfer of the internet client is set up with, whichever engine drives it (the
// one-request transfer of connections and URL handles, or the download pool): libcurl started
// once, the process-wide caches of the one-shot downloads, the trusted certificates, and the
// options that carry the client's shared rules (internet.h): http and https only, redirects,
// the request target as given, the connect and stall limits.

#include <curl/curl.h>

#include <cstddef>

namespace platform::internet_detail {

// The most redirects followed.
constexpr long MAX_REDIRECTS = 10;
// The most header text one response may send; a larger block is refused as invalid.
constexpr std::size_t MAX_HEADER_BYTES = 256 * 1024;

// libcurl's global start, once per process; any thread.
void StartCurl();

// Name lookups and TLS sessions of the one-shot downloads, remembered process-wide as the
// system's resolver and TLS session caches do for the Windows client; never destroyed.
// Null when libcurl cannot make the share.
[[nodiscard]] CURLSH* ProcessWideCaches();

// The trusted certificates: SSL_CERT_FILE and SSL_CERT_DIR where set, else the system's.
void SetTrustedCertificates(CURL* easy);

// Whether following redirects is asked for.
enum class Redirects { kFollow, kKeep };

// The options every transfer starts from (after a reset): protocols, redirects, the target as
// given, no signals, the connect time-out and stall limit of GetInternetLimits(), the trusted
// certificates, and the callbacks' `self`.
void SetCommonOptions(CURL* easy, Redirects redirects);

// Whether `status` is one that a followed redirect leaves behind.
[[nodiscard]] bool IsRedirectStatus(long status);

}  // namespace platform::internet_detail
