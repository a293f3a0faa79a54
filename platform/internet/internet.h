// SPDX-License-Identifier: MIT
#pragma once
// The internet client: sessions, HTTP connections and requests in the manner of the framework's
// internet classes, and the handle functions of a one-shot URL download, over libcurl.
//
// Shared behaviour:
// - Only http and https are spoken, also after a redirect.
// - Proxies: INTERNET_OPEN_TYPE_PRECONFIG takes them from http_proxy / https_proxy / no_proxy
//   (the system's proxy setting on Linux); INTERNET_OPEN_TYPE_DIRECT uses none;
//   INTERNET_OPEN_TYPE_PROXY uses the proxy name and bypass list given.
// - Certificates are always verified; a certificate error fails the request. The trusted
//   certificates are the system's (ca-certificates), or those of SSL_CERT_FILE (a file) and
//   SSL_CERT_DIR (a folder of hashed names, as `openssl rehash` makes it) where set: each alone,
//   or both together. The store built from a file is kept for later connections; with both set
//   it is built anew for every connection.
// - Limits (InternetLimits below): connecting gives up after about 30 s, a transfer that
//   delivers nothing for about 30 s fails, and so does one whose average rate stays under
//   1 KiB/s for 30 s. No call waits forever on a silent or dripping peer.
// - Abandon flag (SetAbandonFlag, InternetSetAbandonFlag): another thread can end the transfers
//   of a session at once; they fail with 12017.
// - The body is streamed: the client holds at most a bounded chunk of it (well under 128 KiB)
//   between reads, whatever the body's size.
// - Errors carry ERROR_INTERNET_* codes (platform/win_error.h): 12029 cannot connect (refused,
//   unreachable), 12007 name not resolved, 12002 timed out (connect, stall or too slow), 12005
//   bad URL, 12017 abandoned,
//   12006 scheme other than http/https (also as a redirect's target), 12055 certificate error,
//   12030 connection aborted (body cut short), 12031 connection reset, 12152 invalid server
//   response (not HTTP, or a header block over 256 KiB), 12156 more than 10 redirects, 12016
//   invalid operation (wrong handle state).
//
// Request target: the path is converted from UTF-16 to UTF-8 and sent exactly as the caller
// formed it, except that the bytes HTTP forbids raw in a request target (control characters
// including TAB, the blank, DEL, bytes above 0x7E and `"<>\^`{|}`) are percent-encoded with
// uppercase hex (%09, %20, ...). Every other byte, existing %XX escapes included, goes as it is.
// A '#' of a connection request's path is sent as %23 (a request target has no fragment); in a
// download address it starts the fragment, which is not sent.
//
// Threads: every object (session, connection, request, handle) is used by one thread at a time;
// different objects may be used on different threads at once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "platform/win_types.h"

namespace platform {

using INTERNET_PORT = WORD;
using DWORD_PTR = std::uintptr_t;

constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;  // the scheme's default port
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Access types.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

// Session, connection and request flags. There is no cache: the cache flags are accepted and
// have nothing to do.
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_DONT_CACHE = 0x04000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_EXISTING_CONNECT = 0x20000000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

// Verbs of OpenRequest.
constexpr int HTTP_VERB_POST = 0;
constexpr int HTTP_VERB_GET = 1;
constexpr int HTTP_VERB_HEAD = 2;

// AddRequestHeaders modes.
constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000;
constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;
constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// QueryInfo levels.
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_LOCATION = 33;

// The limits every transfer runs under. Defaults: connectTimeoutMs 30000; stallSeconds 30 (a
// transfer that delivers less than one byte per second over that span fails with 12002);
// lowSpeedBytesPerSecond 1024 and lowSpeedSeconds 30 (a transfer that receives, headers and body
// counted, less than lowSpeedBytesPerSecond on average over the last lowSpeedSeconds fails with
// 12002, whatever size it announces). Time counts while a reader waits for the transfer, not
// while the reader is busy elsewhere. Tests shorten them with SetInternetLimits (a value of 0 or
// less is the default); the setting applies to transfers started after the call, process-wide.
struct InternetLimits {
    long connectTimeoutMs = 30000;
    long stallSeconds = 30;
    long lowSpeedBytesPerSecond = 1024;
    long lowSpeedSeconds = 30;
};
PLATFORM_API InternetLimits GetInternetLimits();
PLATFORM_API void SetInternetLimits(const InternetLimits& limits);

// `path` (UTF-8 bytes) as a request target under the rule above.
PLATFORM_API std::string EncodeRequestTarget(std::string_view path);

// Raised by the connection and request classes. Thrown by value: catch (const
// CInternetException& e). m_dwError is an ERROR_INTERNET_* code.
class PLATFORM_API CInternetException {
  public:
    explicit CInternetException(DWORD error, DWORD_PTR context = 0)
        : m_dwError(error), m_dwContext(context) {}
    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

class CHttpConnection;
class CHttpFile;
namespace internet_detail {
struct SessionSettings;
class CTransfer;
}  // namespace internet_detail

// An internet session: the user agent and the proxy choice shared by its connections, and their
// cookies: every cookie a server sets on a response of the session's connections is kept in
// memory and sent back on the session's later requests where it applies (domain, path, expiry,
// secure), as the Windows client does. The cookies are never read from or written to a file;
// they end with the session and its last connection. Each session has cookies of its own. Closing
// or destroying the session does not invalidate connections already handed out.
class PLATFORM_API CInternetSession {
  public:
    explicit CInternetSession(LPCWSTR agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG,
                              LPCWSTR proxyName = nullptr, LPCWSTR proxyBypass = nullptr,
                              DWORD flags = 0);
    ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // A new connection to `server` (a host name or an IP literal, without scheme) over plain
    // http; port 0 is 80. The caller owns the result: Close() it and delete it. Raises
    // CInternetException (12005) for an empty server name or a closed session. Nothing is sent
    // until a request is sent.
    [[nodiscard]] CHttpConnection* GetHttpConnection(
        LPCWSTR server, INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
        LPCWSTR userName = nullptr, LPCWSTR password = nullptr);
    // The same with flags: INTERNET_FLAG_SECURE selects https (port 0 is then 443).
    [[nodiscard]] CHttpConnection* GetHttpConnection(
        LPCWSTR server, DWORD flags, INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
        LPCWSTR userName = nullptr, LPCWSTR password = nullptr);

    void Close();
    DWORD_PTR GetContext() const { return m_nContext; }

    // While `*flag` reads true, every transfer of the connections opened from this session
    // afterwards fails at once with 12017: a send that waits, a read that waits, and every call
    // after. It is looked at several times a second, so another thread can end a transfer that
    // is stuck on a slow peer. The flag must outlive those connections; null: never abandoned.
    void SetAbandonFlag(const std::atomic<bool>* flag);

  private:
    std::shared_ptr<const internet_detail::SessionSettings> m_clsSettings;
    DWORD_PTR m_nContext;
};

// One server (scheme, host, port). It keeps one TCP/TLS connection alive and reuses it for
// every request sent through it, one request at a time: opening and sending a new request while
// an earlier one is still being read ends the earlier one (its further reads raise 12016).
class PLATFORM_API CHttpConnection {
  public:
    ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // A new request for `objectName` (path and query). The caller owns the result: Close() it
    // and delete it. `version` "HTTP/1.0" or "HTTP/1.1" (null: 1.1); `verb` GET, HEAD or POST
    // (any other raises 12016). Flags: INTERNET_FLAG_NO_AUTO_REDIRECT keeps a 3xx response as
    // the answer; without it redirects are followed. referer, when given, is sent as Referer;
    // acceptTypes (null-terminated list), when given, as one Accept header. Raises 12016 on a
    // closed connection.
    [[nodiscard]] CHttpFile* OpenRequest(int verb, LPCWSTR objectName, LPCWSTR referer = nullptr,
                                         DWORD_PTR context = 1, LPCWSTR* acceptTypes = nullptr,
                                         LPCWSTR version = nullptr,
                                         DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);

    // Drops the kept connection. Requests already opened keep working.
    void Close();

    const CStringW& GetServerName() const { return m_strServer; }
    INTERNET_PORT GetPort() const { return m_nPort; }
    bool IsSecure() const { return m_bSecure; }

  private:
    friend class CInternetSession;
    CHttpConnection(std::shared_ptr<const internet_detail::SessionSettings> settings,
                    CStringW server, INTERNET_PORT port, bool secure, CStringW userName,
                    CStringW password);

    std::shared_ptr<const internet_detail::SessionSettings> m_clsSettings;
    std::shared_ptr<internet_detail::CTransfer> m_clsTransfer;
    CStringW m_strServer;
    INTERNET_PORT m_nPort;
    bool m_bSecure;
    CStringW m_strUserName;
    CStringW m_strPassword;
};

// One HTTP request and its response.
class PLATFORM_API CHttpFile {
  public:
    ~CHttpFile();
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // Adds header lines ("Name: value", several separated by CR LF; `length` -1 = terminated
    // text). HTTP_ADDREQ_FLAG_ADD_IF_NEW adds a header only if the request carries none of that
    // name yet (names compare without case); HTTP_ADDREQ_FLAG_REPLACE replaces one of that name;
    // HTTP_ADDREQ_FLAG_ADD (or no mode) appends. A header set here takes the place of the
    // client's own of that name (User-Agent: the session agent; Accept). FALSE for a line that
    // is not "Name: value" or a request already sent. Never raises.
    BOOL AddRequestHeaders(LPCWSTR headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW,
                           int length = -1);

    // Sends the request (extra header lines as in AddRequestHeaders with HTTP_ADDREQ_FLAG_ADD;
    // `optional` is the body of a POST) and waits for the response headers. Raises
    // CInternetException when the host cannot be reached or the exchange fails. Returns TRUE.
    BOOL SendRequest(LPCWSTR headers = nullptr, DWORD headersLength = 0,
                     const void* optional = nullptr, DWORD optionalLength = 0);

    // Text queries after SendRequest. HTTP_QUERY_RAW_HEADERS_CRLF: the status line and headers
    // of the response exactly as received, CR LF lines, the blank line at the end included.
    // HTTP_QUERY_CONTENT_LENGTH: the Content-Length value as text (blanks around it removed).
    // HTTP_QUERY_LOCATION: the Location value likewise (a redirect's target as sent).
    // HTTP_QUERY_STATUS_CODE: the status code in decimal. FALSE and an empty text when the
    // header is absent, the level unknown or nothing was received yet. Never raises.
    BOOL QueryInfo(DWORD infoLevel, CStringW& text) const;
    // The status code of the response (0 before one was received).
    BOOL QueryInfoStatusCode(DWORD& statusCode) const;

    // The next body bytes as sent, chunk framing removed (no content coding is asked for): fills
    // `buffer` with up to `count` bytes, waiting until it is full or the body ends; returns the
    // count stored, 0 at the end of the body. Raises CInternetException when the transfer fails
    // (cut short, stalled, reset) or the request was not sent.
    UINT Read(void* buffer, UINT count);

    // Ends the request; a body not read to its end is dropped along with its connection.
    void Close();

    const CStringW& GetObject() const { return m_strObject; }

  private:
    friend class CHttpConnection;
    CHttpFile(std::shared_ptr<const internet_detail::SessionSettings> settings,
              std::shared_ptr<internet_detail::CTransfer> transfer, std::string scheme,
              std::string host, INTERNET_PORT port, std::string target, int verb, long httpVersion,
              bool followRedirects, std::string userName, std::string password, CStringW object);

    struct Header {
        std::string name;
        std::string line;
    };

    std::shared_ptr<const internet_detail::SessionSettings> m_clsSettings;
    std::shared_ptr<internet_detail::CTransfer> m_clsTransfer;
    std::string m_strScheme;
    std::string m_strHost;
    INTERNET_PORT m_nPort;
    std::string m_strTarget;
    int m_nVerb;
    long m_nHttpVersion;
    bool m_bFollowRedirects;
    std::string m_strUserName;
    std::string m_strPassword;
    CStringW m_strObject;
    std::vector<Header> m_clsHeaders;
    std::string m_strPostBody;
    unsigned long m_nGeneration = 0;
    bool m_bSent = false;
    bool m_bClosed = false;
};

// ---- handle functions of the one-shot URL download -------------------------------------------
// An opaque handle, released with InternetCloseHandle (children and parents in any order).
struct InternetHandle;
using HINTERNET = InternetHandle*;

// A session: user agent and proxy choice as in CInternetSession. Null with the last error set
// on failure.
[[nodiscard]] PLATFORM_API HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType,
                                                   LPCWSTR proxyName, LPCWSTR proxyBypass,
                                                   DWORD flags);
// Sends a GET for an http or https `url` (scheme required; extra header lines optional,
// `headersLength` -1 or 0 for terminated text) and returns once the final response has begun
// (redirects followed unless INTERNET_FLAG_NO_AUTO_REDIRECT). Null with the last error set
// (ERROR_INTERNET_* codes) when the address is malformed, of another scheme, cannot be reached, or
// the exchange fails.
[[nodiscard]] PLATFORM_API HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url,
                                                      LPCWSTR headers, DWORD headersLength,
                                                      DWORD flags, DWORD_PTR context);
// Fills `buffer` with up to `toRead` body bytes, waiting until it is full or the body ends;
// *read receives the count, 0 at the end. FALSE with *read 0 and the last error set when the
// transfer fails (cut short, stalled, reset) or the handle is not a URL handle.
PLATFORM_API BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read);
// The HTTP status code of a URL handle's final response into *statusCode. FALSE for another
// handle.
PLATFORM_API BOOL InternetQueryStatusCode(HINTERNET file, DWORD* statusCode);
// The value of the final response's first header named `name` (compared without case) of a URL
// handle into *value, blanks around it removed. FALSE when the response has no such header, or
// for another handle.
PLATFORM_API BOOL InternetQueryHeader(HINTERNET file, std::string_view name, std::string* value);
// The abandon flag of CInternetSession::SetAbandonFlag for a session handle: URL handles opened
// from it afterwards fail with 12017 while `*flag` reads true. FALSE for another handle.
PLATFORM_API BOOL InternetSetAbandonFlag(HINTERNET session, const std::atomic<bool>* flag);
// Releases a handle; FALSE for a null handle.
PLATFORM_API BOOL InternetCloseHandle(HINTERNET handle);

// ---- owners: each closes and frees what it holds ---------------------------------------------
struct InternetHandleCloser {
    void operator()(InternetHandle* handle) const { InternetCloseHandle(handle); }
};
struct HttpConnectionCloser {
    void operator()(CHttpConnection* connection) const {
        connection->Close();
        delete connection;
    }
};
struct HttpFileCloser {
    void operator()(CHttpFile* file) const {
        file->Close();
        delete file;
    }
};
using InternetHandlePtr = std::unique_ptr<InternetHandle, InternetHandleCloser>;
using HttpConnectionPtr = std::unique_ptr<CHttpConnection, HttpConnectionCloser>;
using HttpFilePtr = std::unique_ptr<CHttpFile, HttpFileCloser>;

}  // namespace platform
