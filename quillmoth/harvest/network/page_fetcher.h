// SPDX-License-Identifier: MIT
#pragma once
// The page fetcher: one GET over an open connection to a search engine, the whole response body
// back as a block of bytes. The status is never judged and redirects are not followed: an error
// page or a redirect's own body is the page.

#include <string>
#include <vector>

#include "platform/cstring.h"
#include "platform/internet/internet.h"
#include "platform/win_types.h"

namespace quillmoth {

// The largest page the fetcher stores (64 MiB); a longer body ends the call with -1.
constexpr DWORD MAX_PAGE_BYTES = 64u * 1024u * 1024u;

// Fetches `objectPath` (path and query as the caller formed it; the bytes HTTP forbids raw are
// percent-encoded on the way, see platform/internet/internet.h) over `connection`, which stays open
// and owned by the caller and is reused for every page.
//
// The caller sets *body to null before the call. As soon as the buffer exists its pointer is
// stored through `body`; from then on the buffer is the caller's, to be released with
// delete[] (it was allocated with new BYTE[]). It holds the body and always a zero byte behind
// it, so it can be read as terminated text. *bodyBytes receives the number of body bytes.
//
// Result: 0 when the body was read to its end; -1 when the internet client failed (host
// unreachable, exchange failed, body cut short or stalled) or the body passed MAX_PAGE_BYTES:
// *body is then null with *bodyBytes 0 when nothing arrived, otherwise the buffer with the bytes
// read so far; 87 when `body` or `bodyBytes` is null (nothing sent, nothing written).
//
// Buffer size: a declared Content-Length is the first capacity only up to 8 MiB and a chunked
// transfer starts at 3,072,000 bytes; the buffer grows as the body arrives, so what the headers
// claim never decides an allocation by itself.
//
// The request carries the classic three header lines "Connection: Keep-Alive", "Accept: */*"
// and the MSIE 9 user agent, in this order, unless `headers` is given: its lines ("Name: value")
// are sent in their place, in their order.
//
// `report`, when given, receives why a fetch gave no page and what the server answered: the
// error code of a -1 result (the internet client's ERROR_INTERNET_* code, ERROR_FILE_TOO_LARGE
// past MAX_PAGE_BYTES, ERROR_NOT_ENOUGH_MEMORY; 0 otherwise), the response's HTTP status (0 when
// none arrived) and its Location header as sent (empty when absent).
struct PageFetchReport {
    DWORD error = 0;
    DWORD status = 0;
    std::string location;
};
[[nodiscard]] int HttpGetPage(platform::CHttpConnection* connection, const CStringW& objectPath,
                              BYTE** body, DWORD* bodyBytes, PageFetchReport* report = nullptr,
                              const std::vector<CStringW>* headers = nullptr);

}  // namespace quillmoth
