// SPDX-License-Identifier: MIT
#pragma once
// A crawl's connection to its engine and the pages fetched over it.

#include <memory>
#include <vector>

#include "platform/cstring.h"
#include "platform/internet/internet.h"
#include "platform/win_types.h"
#include "quillmoth/harvest/engines/engine_host.h"
#include "quillmoth/harvest/network/page_fetcher.h"

namespace quillmoth {

using ConnectionPtr = platform::HttpConnectionPtr;

// The connection to `host` from `session`, or null with the reason in *error.
[[nodiscard]] ConnectionPtr OpenEngineConnection(platform::CInternetSession& session,
                                                 const EngineHost& host, DWORD* error);

// One fetched page: its body (null when none arrived), the fetcher's result and its report.
struct FetchedPage {
    std::unique_ptr<BYTE[]> body;
    DWORD bytes = 0;
    int result = -1;
    PageFetchReport report;
};

// Fetches `path` with HttpGetPage (`headers` as there: null for the classic ones); without a
// connection the page fails with `connectionError`, and out of memory with
// ERROR_NOT_ENOUGH_MEMORY (what arrived, if anything, is still handed on).
[[nodiscard]] FetchedPage FetchEnginePage(platform::CHttpConnection* connection,
                                          DWORD connectionError, const CStringW& path,
                                          const std::vector<CStringW>* headers = nullptr);

// Why a page is no page at all (the fetch failed: the library's text of the error; the server
// answered with a status other than 2xx: "HTTP 状态 <status>"), or empty when it is one.
[[nodiscard]] CStringW UnopenedReason(const FetchedPage& page);

}  // namespace quillmoth
