// SPDX-License-Identifier: MIT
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

void AddHeaderLines(CHttpFile& request, const std::vector<CStringW>* headers) {
    if (headers == nullptr) {
        for (const char16_t* header : REQUEST_HEADERS) {
            request.AddRequestHeaders(header, HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1);
        }
        return;
    }
    for (const CStringW& header : *headers) {
        request.AddRequestHeaders(header, HTTP_ADDREQ_FLAG_ADD_IF_NEW, -1);
    }
}

// The request opened with its header lines and sent; throws CInternetException.
Request SendPageRequest(CHttpConnection& connection, const CStringW& objectPath,
                        const std::vector<CStringW>* headers) {
    Request request(connection.OpenRequest(HTTP_VERB_GET, objectPath.GetString(), nullptr,
                                           REQUEST_CONTEXT, nullptr, u"HTTP/1.1", REQUEST_FLAGS));
    AddHeaderLines(*request, headers);
    request->SendRequest(nullptr, 0, nullptr, 0);
    return request;
}

void ReportResponse(CHttpFile& request, PageFetchReport& report) {
    (void)request.QueryInfoStatusCode(report.status);
    CStringW location;
    if (request.QueryInfo(HTTP_QUERY_LOCATION, location)) {
        report.location = HeaderBytes(location);
    }
}

// The capacity after a full buffer of `capacity` met `got` more bytes: at least double, never
// past MAX_PAGE_BYTES.
DWORD GrownCapacity(DWORD capacity, DWORD stored, UINT got) {
    return static_cast<DWORD>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(
            {std::uint64_t{capacity} * 2, UNSIZED_CAPACITY, std::uint64_t{stored} + got}),
        MAX_PAGE_BYTES));
}

// The caller's body buffer as it fills: *body always points at the current block, which is
// the caller's from the moment it exists.
class CBodyBuffer {
  public:
    explicit CBodyBuffer(BYTE** body) : m_pBody(body) {}

    [[nodiscard]] bool Allocate(DWORD capacity) {
        BYTE* buffer = NewBuffer(capacity);
        if (buffer == nullptr) {
            return false;
        }
        *m_pBody = buffer;
        m_nCapacity = capacity;
        return true;
    }

    // Moves the stored bytes into a larger block; false when none can be had.
    [[nodiscard]] bool Grow(DWORD capacity) {
        BYTE* larger = NewBuffer(capacity);
        if (larger == nullptr) {
            return false;
        }
        std::memcpy(larger, *m_pBody, m_nStored);
        delete[] * m_pBody;
        *m_pBody = larger;
        m_nCapacity = capacity;
        return true;
    }

    [[nodiscard]] BYTE* Free() const { return *m_pBody + m_nStored; }
    [[nodiscard]] DWORD Room() const { return m_nCapacity - m_nStored; }
    [[nodiscard]] DWORD Capacity() const { return m_nCapacity; }
    [[nodiscard]] DWORD Stored() const { return m_nStored; }
    void Took(DWORD bytes) { m_nStored += bytes; }

  private:
    BYTE** m_pBody;
    DWORD m_nCapacity = 0;
    DWORD m_nStored = 0;
};

// Reads the body to its end into `buffer`, growing it as needed. 0, or the error that ends the
// fetch (ERROR_FILE_TOO_LARGE, ERROR_NOT_ENOUGH_MEMORY); throws CInternetException.
DWORD ReadBody(CHttpFile& request, CBodyBuffer& buffer) {
    for (;;) {
        if (buffer.Room() > 0) {
            // Straight into the buffer; the read waits until the room is full or the body ends.
            const UINT got = request.Read(buffer.Free(), std::min<DWORD>(buffer.Room(), 1u << 20));
            if (got == 0) {
                return 0;
            }
            buffer.Took(got);
            continue;
        }
        // The room is used up: look whether more follows before growing.
        BYTE chunk[READ_CHUNK];
        const UINT got = request.Read(chunk, READ_CHUNK);
        if (got == 0) {
            return 0;
        }
        if (buffer.Capacity() == MAX_PAGE_BYTES) {
            return ERROR_FILE_TOO_LARGE;
        }
        if (!buffer.Grow(GrownCapacity(buffer.Capacity(), buffer.Stored(), got))) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        const DWORD take = std::min<DWORD>(got, buffer.Room());
        std::memcpy(buffer.Free(), chunk, take);
        buffer.Took(take);
        if (take < got) {
            return ERROR_FILE_TOO_LARGE;
        }
    }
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
    CBodyBuffer buffer(body);
    const auto finish = [&](DWORD error) {
        *bodyBytes = buffer.Stored();
        report->error = error;
        return error == 0 ? 0 : -1;
    };
    try {
        Request request = SendPageRequest(*connection, objectPath, headers);
        ReportResponse(*request, *report);
        if (!buffer.Allocate(ChooseCapacity(*request))) {
            return finish(ERROR_NOT_ENOUGH_MEMORY);
        }
        return finish(ReadBody(*request, buffer));
    } catch (const CInternetException& e) {
        return finish(e.m_dwError);
    }
}

}  // namespace quillmoth
