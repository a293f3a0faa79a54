#include "quillmoth/harvest/network/page_fetcher.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/win_error.h"

namespace quillmoth {

using platform::CHttpConnection;
using platform::CHttpFile;
using platform::CInternetException;
using platform::DWORD_PTR;
using platform::HTTP_ADDREQ_FLAG_ADD_IF_NEW;
using platform::HTTP_QUERY_CONTENT_LENGTH;
using platform::HTTP_QUERY_LOCATION;
using platform::HTTP_QUERY_RAW_HEADERS_CRLF;
using platform::HTTP_VERB_GET;
using platform::INTERNET_FLAG_EXISTING_CONNECT;
using platform::INTERNET_FLAG_NO_AUTO_REDIRECT;

namespace {

constexpr DWORD REQUEST_FLAGS = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT;
constexpr DWORD_PTR REQUEST_CONTEXT = 1;
constexpr const char16_t* REQUEST_HEADERS[] = {
    u"Connection: Keep-Alive",
    u"Accept: */*",
    u"User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
};
constexpr const char16_t* CHUNKED_MARKER = u"Transfer-Encoding: chunked";
constexpr const char16_t* LENGTH_MARKER = u"Content-Length:";

constexpr DWORD CHUNKED_CAPACITY = 3000 * 1024;
// A declared length is trusted as the first capacity only this far; beyond it the buffer grows
// with what really arrives.
constexpr DWORD DECLARED_CAPACITY_LIMIT = 8u * 1024u * 1024u;
constexpr DWORD UNSIZED_CAPACITY = 64 * 1024;
constexpr UINT READ_CHUNK = 4096;

using Request = platform::HttpFilePtr;

// Decimal text as the C library reads it: leading blanks skipped, digits up to the first other
// character, no digits give 0. Saturates instead of wrapping.
DWORD ParseLength(const CStringW& text) {
    const char16_t* p = text.GetString();
    while (*p == u' ' || *p == u'\t') {
        ++p;
    }
    std::uint64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(*p - u'0'),
                                        0xFFFFFFFFu);
    }
    return static_cast<DWORD>(value);
}

DWORD ChooseCapacity(const CHttpFile& file) {
    CStringW headers;
    file.QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, headers);
    if (headers.Find(CHUNKED_MARKER) >= 0) {
        return CHUNKED_CAPACITY;
    }
    if (headers.Find(LENGTH_MARKER) >= 0) {
        CStringW length;
        file.QueryInfo(HTTP_QUERY_CONTENT_LENGTH, length);
        return std::min(ParseLength(length), DECLARED_CAPACITY_LIMIT);
    }
    return UNSIZED_CAPACITY;
}

// A zero-filled block of capacity + 1 bytes, or null.
BYTE* NewBuffer(DWORD capacity) {
    return new (std::nothrow) BYTE[std::size_t{capacity} + 1]();
}

// A header value as the client gives it (one unit per byte) back in bytes.
std::string HeaderBytes(const CStringW& value) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(value.GetLength()));
    for (const char16_t unit : value.View()) {
        bytes += static_cast<char>(unit);
    }
    return bytes;
}

}  // namespace

int HttpGetPage(CHttpConnection* connection, const CStringW& objectPath, BYTE** body,
                DWORD* bodyBytes, PageFetchReport* report, const std::vector<CStringW>* headers) {
    if (connection == nullptr || body == nullptr || bodyBytes == nullptr) {
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    }
    PageFetchReport unused;
    if (report == nullptr) {
        report = &unused;
    }
    *report = {};
    DWORD stored = 0;
    const auto fail = [&](DWORD error) {
        *bodyBytes = stored;
        report->error = error;
        return -1;
    };
    try {
        Request request(connection->OpenRequest(HTTP_VERB_GET, objectPath.GetString(), nullptr,
                                                REQUEST_CONTEXT, nullptr, u"HTTP/1.1",
                                                REQUEST_FLAGS));
        if (headers == nullptr) {
            for (const char16_t* header : REQUEST_HEADERS) {
                request->AddRequestHeaders(header, HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1);
            }
        } else {
            for (const CStringW& header : *headers) {
                request->AddRequestHeaders(header, HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1);
            }
        }
        request->SendRequest(nullptr, 0, nullptr, 0);
        (void)request->QueryInfoStatusCode(report->status);
        CStringW location;
        if (request->QueryInfo(HTTP_QUERY_LOCATION, location)) {
            report->location = HeaderBytes(location);
        }

        DWORD capacity = ChooseCapacity(*request);
        BYTE* buffer = NewBuffer(capacity);
        if (buffer == nullptr) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        *body = buffer;

        for (;;) {
            if (stored < capacity) {
                // Straight into the buffer; the read waits until the room is full or the body
                // ends.
                const UINT want = std::min<DWORD>(capacity - stored, 1u << 20);
                const UINT got = request->Read(buffer + stored, want);
                if (got == 0) {
                    break;
                }
                stored += got;
                continue;
            }
            // The room is used up: look whether more follows before growing.
            BYTE chunk[READ_CHUNK];
            const UINT got = request->Read(chunk, READ_CHUNK);
            if (got == 0) {
                break;
            }
            if (capacity == MAX_PAGE_BYTES) {
                return fail(ERROR_FILE_TOO_LARGE);
            }
            const DWORD grown = static_cast<DWORD>(std::min<std::uint64_t>(
                std::max<std::uint64_t>(
                    {std::uint64_t{capacity} * 2, UNSIZED_CAPACITY, std::uint64_t{stored} + got}),
                MAX_PAGE_BYTES));
            BYTE* larger = NewBuffer(grown);
            if (larger == nullptr) {
                return fail(ERROR_NOT_ENOUGH_MEMORY);
            }
            std::memcpy(larger, buffer, stored);
            delete[] buffer;
            buffer = larger;
            *body = buffer;
            capacity = grown;
            const DWORD take = std::min<DWORD>(got, capacity - stored);
            std::memcpy(buffer + stored, chunk, take);
            stored += take;
            if (take < got) {
                return fail(ERROR_FILE_TOO_LARGE);
            }
        }
        *bodyBytes = stored;
        return 0;
    } catch (const CInternetException& e) {
        return fail(e.m_dwError);
    }
}

}  // namespace quillmoth
