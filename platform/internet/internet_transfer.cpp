// SPDX-License-Identifier: MIT
#include "platform/internet/internet_transfer.h"

#include <algorithm>
#include <cstring>

#include "platform/internet/curl_errors.h"
#include "platform/internet/header_text.h"
#include "platform/internet/internet.h"
#include "platform/internet/transfer_setup.h"
#include "platform/win_error.h"

namespace platform::internet_detail {

namespace {

// The most body bytes held between two reads before the transfer is paused. libcurl hands over
// at most CURLOPT_BUFFERSIZE (16 KiB) per call on top of this.
constexpr std::size_t PENDING_BOUND = 64 * 1024;
constexpr std::size_t PENDING_ROOM = PENDING_BOUND + CURL_MAX_WRITE_SIZE;
constexpr long POLL_MS = 250;

}  // namespace

CTransfer::CTransfer() {
    StartCurl();
}

CTransfer::~CTransfer() {
    if (m_bActive) {
        curl_multi_remove_handle(m_hMulti.get(), m_hEasy.get());
    }
}

void CTransfer::ResetResponse() {
    m_bDone = false;
    m_nResult = CURLE_OK;
    m_bHeadersDone = false;
    m_strRawHeaders.clear();
    m_nStatus = 0;
    m_bHasLocation = false;
    m_bOversizedHeaders = false;
    m_strPending.clear();
    m_nPendingOffset = 0;
    m_bPaused = false;
    m_clsLastProgress = std::chrono::steady_clock::now();
    m_bAnyBytes = false;
    m_durWaited = Clock::duration::zero();
    m_nBytesReceived = 0;
    const InternetLimits limits = GetInternetLimits();
    m_clsSpeedWatch.Start(limits.lowSpeedBytesPerSecond, limits.lowSpeedSeconds);
    m_nStallSeconds = limits.stallSeconds;
}

DWORD CTransfer::Begin(const SessionSettings& settings, const RequestSpec& spec,
                       unsigned long* generation) {
    End(m_nGeneration);
    if (const DWORD status = PrepareHandles(); status != ERROR_SUCCESS) {
        return status;
    }
    ResetResponse();
    m_bFollow = spec.followRedirects;
    m_pAbandon = settings.abandon;
    if (Abandoned()) {
        return ERROR_INTERNET_OPERATION_CANCELLED;
    }
    CURL* e = m_hEasy.get();
    if (curl_easy_setopt(e, CURLOPT_URL, spec.url.c_str()) != CURLE_OK) {
        return ERROR_INTERNET_INVALID_URL;
    }
    SetCommonOptions(e, spec.followRedirects ? Redirects::kFollow : Redirects::kKeep);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, spec.freshConnection ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, spec.httpVersion);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CTransfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CTransfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    SetSessionOptions(settings, spec);
    if (const DWORD status = SetRequestOptions(spec); status != ERROR_SUCCESS) {
        return status;
    }
    if (curl_multi_add_handle(m_hMulti.get(), e) != CURLM_OK) {
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
    m_bActive = true;
    *generation = ++m_nGeneration;
    return ERROR_SUCCESS;
}

DWORD CTransfer::PrepareHandles() {
    if (!m_hMulti) {
        m_hMulti.reset(curl_multi_init());
    }
    if (!m_hEasy) {
        m_hEasy.reset(curl_easy_init());
    }
    if (!m_hMulti || !m_hEasy) {
        return ERROR_INTERNET_OUT_OF_HANDLES;
    }
    if (m_bCookieEngine) {
        // libcurl 7.88 loses its list of cookie files on a reset (curl issue 10694), so the
        // list is emptied first; the cookies themselves stay in the session's share.
        curl_easy_setopt(m_hEasy.get(), CURLOPT_COOKIEFILE, static_cast<const char*>(nullptr));
        m_bCookieEngine = false;
    }
    curl_easy_reset(m_hEasy.get());
    m_hHeaderList.reset();
    return ERROR_SUCCESS;
}

void CTransfer::SetSessionOptions(const SessionSettings& settings, const RequestSpec& spec) {
    CURL* e = m_hEasy.get();
    CURLSH* sessionShare = settings.share ? settings.share->Handle() : nullptr;
    if (sessionShare != nullptr) {
        curl_easy_setopt(e, CURLOPT_SHARE, sessionShare);
        // The cookie engine on, with the session's cookies and no file ("" names none).
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
        m_bCookieEngine = true;
    } else if (CURLSH* share = ProcessWideCaches()) {
        curl_easy_setopt(e, CURLOPT_SHARE, share);
    }
    m_clsShare = settings.share;
    if (!spec.hasUserAgent && !settings.agent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, settings.agent.c_str());
    }
    if (settings.accessType == INTERNET_OPEN_TYPE_DIRECT) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else if (settings.accessType == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(e, CURLOPT_PROXY, settings.proxy.c_str());
        curl_easy_setopt(e, CURLOPT_NOPROXY, settings.bypass.c_str());
    }
}

DWORD CTransfer::SetRequestOptions(const RequestSpec& spec) {
    CURL* e = m_hEasy.get();
    if (!spec.userName.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, spec.userName.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, spec.password.c_str());
    }
    if (spec.head) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (spec.postBody != nullptr) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(spec.postBody->size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, spec.postBody->data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (const std::string& line : spec.headerLines) {
        curl_slist* next = curl_slist_append(m_hHeaderList.get(), line.c_str());
        if (next == nullptr) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        (void)m_hHeaderList.release();  // `next` heads the same list
        m_hHeaderList.reset(next);
    }
    if (m_hHeaderList) {
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_hHeaderList.get());
    }
    return ERROR_SUCCESS;
}

void CTransfer::End(unsigned long generation) {
    if (!IsCurrent(generation)) {
        return;
    }
    // A transfer that has ended left its connection in the multi handle's cache; one that is
    // still running is dropped together with its connection.
    curl_multi_remove_handle(m_hMulti.get(), m_hEasy.get());
    m_bActive = false;
    // The buffer keeps its room (at most PENDING_BOUND and one delivery) for the next request,
    // which would otherwise grow it again from nothing.
    m_strPending.clear();
    m_nPendingOffset = 0;
}

void CTransfer::DropConnections() {
    End(m_nGeneration);
    m_hMulti.reset();
}

DWORD CTransfer::WaitForResponse(unsigned long generation) {
    if (!IsCurrent(generation)) {
        return ERROR_INTERNET_INVALID_OPERATION;
    }
    const DWORD status = Pump(Until::Headers);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return m_bHeadersDone ? ERROR_SUCCESS : ERROR_HTTP_INVALID_SERVER_RESPONSE;
}

DWORD CTransfer::Read(unsigned long generation, void* buffer, std::size_t count, std::size_t* got) {
    *got = 0;
    if (!IsCurrent(generation) || !m_bHeadersDone) {
        return ERROR_INTERNET_INVALID_OPERATION;
    }
    auto* out = static_cast<char*>(buffer);
    while (*got < count) {
        if (!m_bDone && Abandoned()) {
            Fail(CURLE_ABORTED_BY_CALLBACK);
            m_strPending.clear();
            m_nPendingOffset = 0;
        }
        const std::size_t available = m_strPending.size() - m_nPendingOffset;
        if (available > 0) {
            const std::size_t take = std::min(available, count - *got);
            std::memcpy(out + *got, m_strPending.data() + m_nPendingOffset, take);
            *got += take;
            m_nPendingOffset += take;
            if (m_nPendingOffset == m_strPending.size()) {
                m_strPending.clear();
                m_nPendingOffset = 0;
            }
            continue;
        }
        if (m_bDone) {
            // Bytes already handed over in this call are kept; the failure shows at the next.
            return *got > 0 ? ERROR_SUCCESS : Result();
        }
        if (m_bPaused) {
            m_bPaused = false;
            m_clsLastProgress = std::chrono::steady_clock::now();
            curl_easy_pause(m_hEasy.get(), CURLPAUSE_CONT);
            continue;
        }
        // What arrives while the reader waits goes straight into its buffer.
        m_pDirect = out + *got;
        m_nDirectRoom = count - *got;
        m_nDirectGot = 0;
        const DWORD status = Pump(Until::Data);
        *got += m_nDirectGot;
        m_pDirect = nullptr;
        m_nDirectRoom = 0;
        m_nDirectGot = 0;
        if (status != ERROR_SUCCESS) {
            return *got > 0 ? ERROR_SUCCESS : status;
        }
    }
    return ERROR_SUCCESS;
}

bool CTransfer::Met(Until until) const {
    if (until == Until::Headers) {
        return m_bHeadersDone;
    }
    return m_strPending.size() > m_nPendingOffset || m_bPaused || m_nDirectGot > 0;
}

bool CTransfer::Silent() const {
    // Before the first byte, connecting has its own limit and libcurl's low-speed check sees
    // a silent peer at once; the watch starts with the first byte.
    if (!m_bAnyBytes) {
        return false;
    }
    return std::chrono::steady_clock::now() - m_clsLastProgress >
           std::chrono::seconds(m_nStallSeconds);
}

bool CTransfer::Abandoned() const {
    return m_pAbandon != nullptr && m_pAbandon->load();
}

void CTransfer::Fail(CURLcode code) {
    m_bDone = true;
    m_nResult = code;
}

DWORD CTransfer::Result() const {
    return InternetErrorFromCurl(m_nResult);
}

void CTransfer::CollectMessages() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_hMulti.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_hEasy.get()) {
            m_bDone = true;
            m_nResult = m_bOversizedHeaders ? CURLE_WEIRD_SERVER_REPLY : message->data.result;
            // A peer that answers with something other than HTTP: libcurl calls it an
            // unsupported protocol (HTTP/0.9), which here means an invalid response.
            char* ip = nullptr;
            if (m_nResult == CURLE_UNSUPPORTED_PROTOCOL && m_nStatus == 0 &&
                curl_easy_getinfo(m_hEasy.get(), CURLINFO_PRIMARY_IP, &ip) == CURLE_OK &&
                ip != nullptr && ip[0] != '\0') {
                m_nResult = CURLE_WEIRD_SERVER_REPLY;
            }
        }
    }
}

DWORD CTransfer::Pump(Until until) {
    // Silence and speed are counted while a reader waits, not while it is busy elsewhere.
    const Clock::time_point start = Clock::now();
    m_clsLastProgress = start;
    const DWORD status = PumpFor(until, start);
    m_durWaited += Clock::now() - start;
    return status;
}

DWORD CTransfer::PumpFor(Until until, Clock::time_point start) {
    while (!Met(until)) {
        if (m_bDone) {
            return Result();
        }
        if (Abandoned()) {
            Fail(CURLE_ABORTED_BY_CALLBACK);
            continue;
        }
        int running = 0;
        if (curl_multi_perform(m_hMulti.get(), &running) != CURLM_OK) {
            Fail(CURLE_FAILED_INIT);
            return ERROR_INTERNET_INTERNAL_ERROR;
        }
        CollectMessages();
        if (Met(until) || m_bDone) {
            continue;
        }
        if (Silent() ||
            m_clsSpeedWatch.TooSlow(m_durWaited + (Clock::now() - start), m_nBytesReceived)) {
            Fail(CURLE_OPERATION_TIMEDOUT);
            continue;
        }
        // Waits for the socket or libcurl's own next deadline, whichever comes first.
        curl_multi_poll(m_hMulti.get(), nullptr, 0, POLL_MS, nullptr);
    }
    return ERROR_SUCCESS;
}

std::size_t CTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CTransfer*>(self);
    const std::size_t bytes = size * count;
    transfer->m_clsLastProgress = std::chrono::steady_clock::now();
    if (!transfer->m_bHeadersDone) {
        transfer->m_nBytesReceived += bytes;
        return bytes;  // the body of an interim or followed response
    }
    std::string& pending = transfer->m_strPending;
    if (pending.size() - transfer->m_nPendingOffset >= PENDING_BOUND) {
        transfer->m_bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer->m_nBytesReceived += bytes;
    std::size_t kept = 0;
    if (pending.size() == transfer->m_nPendingOffset) {
        pending.clear();
        transfer->m_nPendingOffset = 0;
        // Nothing waits before these bytes: as many as fit go straight to a waiting reader.
        if (transfer->m_nDirectRoom > 0) {
            kept = std::min(bytes, transfer->m_nDirectRoom);
            std::memcpy(transfer->m_pDirect + transfer->m_nDirectGot, data, kept);
            transfer->m_nDirectGot += kept;
            transfer->m_nDirectRoom -= kept;
        }
    } else if (transfer->m_nPendingOffset > 0) {
        pending.erase(0, transfer->m_nPendingOffset);
        transfer->m_nPendingOffset = 0;
    }
    if (kept < bytes) {
        if (pending.capacity() < PENDING_ROOM) {
            pending.reserve(PENDING_ROOM);  // once: no growth step by step
        }
        pending.append(data + kept, bytes - kept);
    }
    return bytes;
}

std::size_t CTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CTransfer*>(self);
    const std::size_t bytes = size * count;
    transfer->m_clsLastProgress = std::chrono::steady_clock::now();
    transfer->m_bAnyBytes = true;
    transfer->m_nBytesReceived += bytes;
    if (transfer->m_strRawHeaders.size() + bytes > MAX_HEADER_BYTES) {
        transfer->m_bOversizedHeaders = true;
        return 0;  // ends the transfer
    }
    if (transfer->m_bHeadersDone) {
        // Trailers of a chunked body, or the start of a response reached by a redirect.
        if (!StartsWithNoCase(std::string_view(data, bytes), "http/")) {
            return bytes;
        }
        transfer->m_bHeadersDone = false;
    }
    if (StartsWithNoCase(std::string_view(data, bytes), "http/")) {
        transfer->m_strRawHeaders.clear();
        transfer->m_bHasLocation = false;
        transfer->m_nStatus = 0;
        const char* space = static_cast<const char*>(std::memchr(data, ' ', bytes));
        if (space != nullptr) {
            long status = 0;
            for (const char* p = space + 1; p < data + bytes && *p >= '0' && *p <= '9'; ++p) {
                status = status * 10 + (*p - '0');
                if (status > 999) {
                    break;
                }
            }
            transfer->m_nStatus = status;
        }
    } else if (StartsWithNoCase(std::string_view(data, bytes), "location:")) {
        transfer->m_bHasLocation = true;
    }
    transfer->m_strRawHeaders.append(data, bytes);
    const bool blank =
        (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
    if (blank && transfer->m_nStatus >= 200 &&
        !(transfer->m_bFollow && IsRedirectStatus(transfer->m_nStatus) &&
          transfer->m_bHasLocation)) {
        transfer->m_bHeadersDone = true;
    }
    return bytes;
}

}  // namespace platform::internet_detail
