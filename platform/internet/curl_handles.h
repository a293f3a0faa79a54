// SPDX-License-Identifier: MIT
#pragma once
// Owners of libcurl's handles: each cleans up what it holds. An easy handle that sits in a
// multi handle must be removed from it before either owner lets go.

#include <curl/curl.h>

#include <memory>

namespace platform::internet_detail {

struct CurlEasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlShareCleanup {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
struct CurlListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiCleanup>;
using CurlSharePtr = std::unique_ptr<CURLSH, CurlShareCleanup>;
using CurlListPtr = std::unique_ptr<curl_slist, CurlListCleanup>;

}  // namespace platform::internet_detail
