// SPDX-License-Identifier: MIT
#pragma once
// The one libcurl transfer engine behind the internet client: a multi handle and an easy handle
// kept together, so that connections stay in the multi handle's cache and are reused by the
// next request. The body is pumped only as far as the reader asks: a bounded chunk is held,
// beyond that the transfer is paused until the reader drains it.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internet/curl_handles.h"
#include "platform/internet/internet_session_share.h"
#include "platform/internet/low_speed_watch.h"
#include "platform/win_types.h"

namespace platform::internet_detail {

struct SessionSettings {
    std::string agent;  // UTF-8; empty = no User-Agent of the client's own
    DWORD accessType = 0;
    std::string proxy;
    std::string bypass;
    const std::atomic<bool>* abandon = nullptr;  // true: every transfer fails with 12017
    // The session's cookies, name lookups and TLS sessions; null: no cookies, and the
    // process-wide lookups and TLS sessions (the one-shot downloads).
    std::shared_ptr<const CSessionShare> share;
};

struct RequestSpec {
    // The whole URL, its target already encoded: libcurl's URL parser keeps the text of path
    // and query as it is (PATH_AS_IS keeps dot segments too), escapes' letter case included.
    std::string url;

    bool head = false;
    const std::string* postBody = nullptr;
    long httpVersion = CURL_HTTP_VERSION_1_1;
    bool followRedirects = true;
    std::string userName;
    std::string password;
    std::vector<std::string> headerLines;  // "Name: value"
    bool hasUserAgent = false;
    // The connection is closed when the transfer ends instead of being kept for the next one.
    bool freshConnection = false;
};

class CTransfer {
  public:
    CTransfer();
    ~CTransfer();
    CTransfer(const CTransfer&) = delete;
    CTransfer& operator=(const CTransfer&) = delete;

    // Starts a request, ending any earlier one first. 0 or an ERROR_INTERNET_* code; on
    // success *generation names the new request.
    [[nodiscard]] DWORD Begin(const SessionSettings& settings, const RequestSpec& spec,
                              unsigned long* generation);
    // Waits for the final response's headers. 0 or an error code.
    [[nodiscard]] DWORD WaitForResponse(unsigned long generation);
    // Fills buffer up to `count` bytes or the end of the body; *got receives the count. 0 or an
    // error code (only when nothing was stored in this call).
    [[nodiscard]] DWORD Read(unsigned long generation, void* buffer, std::size_t count,
                             std::size_t* got);
    // Ends the request (a body not read to its end is dropped with its connection).
    void End(unsigned long generation);
    // Closes the kept connections.
    void DropConnections();

    bool IsCurrent(unsigned long generation) const {
        return m_bActive && generation == m_nGeneration;
    }
    const std::string& RawHeaders() const { return m_strRawHeaders; }
    long StatusCode() const { return m_bHeadersDone ? m_nStatus : 0; }
    bool HeadersDone() const { return m_bHeadersDone; }

  private:
    enum class Until { Headers, Data };
    using Clock = std::chrono::steady_clock;
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    DWORD Pump(Until until);
    DWORD PumpFor(Until until, Clock::time_point start);
    bool Met(Until until) const;
    bool Silent() const;
    bool Abandoned() const;
    void Fail(CURLcode code);
    void CollectMessages();
    DWORD Result() const;
    void ResetResponse();
    // The handles made where missing and reset for a new request.
    DWORD PrepareHandles();
    // Share, cookies, agent and proxy of the session.
    void SetSessionOptions(const SessionSettings& settings, const RequestSpec& spec);
    // Credentials, verb, body and header lines of the request.
    DWORD SetRequestOptions(const RequestSpec& spec);

    // The share the easy handle was last given, kept alive as long as the handle may use it.
    std::shared_ptr<const CSessionShare> m_clsShare;
    CurlMultiPtr m_hMulti;
    CurlEasyPtr m_hEasy;
    CurlListPtr m_hHeaderList;
    bool m_bCookieEngine = false;  // the easy handle has the cookie engine on

    unsigned long m_nGeneration = 0;
    bool m_bActive = false;  // the easy handle sits in the multi handle
    bool m_bDone = false;
    CURLcode m_nResult = CURLE_OK;
    bool m_bFollow = false;

    bool m_bHeadersDone = false;
    std::string m_strRawHeaders;
    long m_nStatus = 0;
    bool m_bHasLocation = false;
    bool m_bOversizedHeaders = false;
    // Our own watch on silence: libcurl's low-speed check averages over a window of several
    // seconds, so a peer that falls silent after a first burst would be given longer.
    std::chrono::steady_clock::time_point m_clsLastProgress;
    bool m_bAnyBytes = false;
    // The low-speed watch, on the clock of the time a reader has spent waiting.
    CLowSpeedWatch m_clsSpeedWatch;
    Clock::duration m_durWaited{};
    std::uint64_t m_nBytesReceived = 0;
    long m_nStallSeconds = 30;
    const std::atomic<bool>* m_pAbandon = nullptr;

    std::string m_strPending;
    std::size_t m_nPendingOffset = 0;
    bool m_bPaused = false;
    // While a reader waits: where body bytes go directly, how many more fit, how many came.
    char* m_pDirect = nullptr;
    std::size_t m_nDirectRoom = 0;
    std::size_t m_nDirectGot = 0;
};

}  // namespace platform::internet_detail
