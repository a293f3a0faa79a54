#include "platform/internet/internet_transfer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/code_page.h"
#include "platform/internet/internet.h"
#include "platform/win_error.h"

namespace platform {

namespace {

// The most body bytes held between two reads before the transfer is paused. libcurl hands over
// at most CURLOPT_BUFFERSIZE (16 KiB) per call on top of this.
constexpr std::size_t PENDING_BOUND = 64 * 1024;
constexpr std::size_t PENDING_ROOM = PENDING_BOUND + CURL_MAX_WRITE_SIZE;
constexpr long MAX_REDIRECTS = 10;
// The most header text one response may send; a larger block is refused as invalid.
constexpr std::size_t MAX_HEADER_BYTES = 256 * 1024;
constexpr long POLL_MS = 250;

const InternetLimits kDefaultLimits;
std::atomic<long> g_connectTimeoutMs{kDefaultLimits.connectTimeoutMs};
std::atomic<long> g_stallSeconds{kDefaultLimits.stallSeconds};
std::atomic<long> g_lowSpeedBytes{kDefaultLimits.lowSpeedBytesPerSecond};
std::atomic<long> g_lowSpeedSeconds{kDefaultLimits.lowSpeedSeconds};
// A new rate sample is taken at most this often.
constexpr auto RATE_SAMPLE_STEP = std::chrono::milliseconds(500);

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Name lookups and TLS sessions of the one-shot downloads are remembered process-wide, as the
// system's resolver cache and TLS session cache do for the Windows client (a session's
// connections have the share of their session instead); connections are never shared. Never
// destroyed: transfers on other threads may use it until the process ends.
CURLSH* SharedCaches() {
    static const auto* const caches = new internet_detail::CSessionShare(false);
    return caches->Handle();
}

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

// The trusted certificates: SSL_CERT_FILE and SSL_CERT_DIR where set, each alone or both, else
// the system's bundle. libcurl keeps the store it built from a file alone for the connections
// after, but builds it anew for every connection when a folder is named too: for the system's
// bundle that is about 25 ms of work per picture. So the system's folder, which holds the same
// certificates as its bundle, is left out, and a folder named alone is used without a file (its
// certificates are read one by one, only when a handshake needs them).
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

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

InternetLimits GetInternetLimits() {
    InternetLimits limits;
    limits.connectTimeoutMs = g_connectTimeoutMs.load();
    limits.stallSeconds = g_stallSeconds.load();
    limits.lowSpeedBytesPerSecond = g_lowSpeedBytes.load();
    limits.lowSpeedSeconds = g_lowSpeedSeconds.load();
    return limits;
}

void SetInternetLimits(const InternetLimits& limits) {
    const auto positive = [](long value, long fallback) { return value > 0 ? value : fallback; };
    g_connectTimeoutMs.store(positive(limits.connectTimeoutMs, kDefaultLimits.connectTimeoutMs));
    g_stallSeconds.store(positive(limits.stallSeconds, kDefaultLimits.stallSeconds));
    g_lowSpeedBytes.store(
        positive(limits.lowSpeedBytesPerSecond, kDefaultLimits.lowSpeedBytesPerSecond));
    g_lowSpeedSeconds.store(positive(limits.lowSpeedSeconds, kDefaultLimits.lowSpeedSeconds));
}

namespace internet_detail {

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

std::string LowerName(std::string_view line) {
    std::string name(line.substr(0, line.find(':')));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.pop_back();
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool HeaderValue(std::string_view raw, std::string_view lowerName, std::string* value) {
    for (std::string_view line : HeaderLines(raw)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || LowerName(line) != lowerName) {
            continue;
        }
        std::string_view rest = line.substr(colon + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        while (!rest.empty() &&
               (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t')) {
            rest.remove_suffix(1);
        }
        *value = rest;
        return true;
    }
    return false;
}

std::vector<std::string_view> HeaderLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

std::string Utf8(const char16_t* text, int length) {
    if (text == nullptr || length == 0) {
        return {};
    }
    if (length < 0) {
        length = static_cast<int>(std::char_traits<char16_t>::length(text));
        if (length == 0) {
            return {};
        }
    }
    // One pass into room for the longest result: a UTF-16 unit is at most three UTF-8 bytes.
    std::string result(static_cast<std::size_t>(length) * 3, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(),
                                          static_cast<int>(result.size()), nullptr, nullptr);
    result.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
    return result;
}

DWORD InternetErrorFromCurl(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return ERROR_SUCCESS;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        case CURLE_URL_MALFORMAT:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return ERROR_INTERNET_SEC_CERT_ERRORS;
        case CURLE_PARTIAL_FILE:
            return ERROR_INTERNET_CONNECTION_ABORTED;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return ERROR_INTERNET_CONNECTION_RESET;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_TOO_MANY_REDIRECTS:
            return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_ABORTED_BY_CALLBACK:
            return ERROR_INTERNET_OPERATION_CANCELLED;
        case CURLE_OUT_OF_MEMORY:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

CTransfer::CTransfer() {
    GlobalInit();
}

CTransfer::~CTransfer() {
    if (m_bActive) {
        curl_multi_remove_handle(m_hMulti, m_hEasy);
    }
    if (m_hEasy != nullptr) {
        curl_easy_cleanup(m_hEasy);
    }
    if (m_hMulti != nullptr) {
        curl_multi_cleanup(m_hMulti);
    }
    curl_slist_free_all(m_hHeaderList);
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
    m_clsRateSamples.clear();
    m_clsRateSamples.push_back({Clock::duration::zero(), 0});
    m_durWaited = Clock::duration::zero();
    m_nBytesReceived = 0;
    m_nLowSpeedBytes = g_lowSpeedBytes.load();
    m_nLowSpeedSeconds = g_lowSpeedSeconds.load();
}

DWORD CTransfer::Begin(const SessionSettings& settings, const RequestSpec& spec,
                       unsigned long* generation) {
    End(m_nGeneration);
    if (m_hMulti == nullptr) {
        m_hMulti = curl_multi_init();
    }
    if (m_hEasy == nullptr) {
        m_hEasy = curl_easy_init();
    }
    if (m_hMulti == nullptr || m_hEasy == nullptr) {
        return ERROR_INTERNET_OUT_OF_HANDLES;
    }
    if (m_bCookieEngine) {
        // libcurl 7.88 loses its list of cookie files on a reset (curl issue 10694), so the
        // list is emptied first; the cookies themselves stay in the session's share.
        curl_easy_setopt(m_hEasy, CURLOPT_COOKIEFILE, static_cast<const char*>(nullptr));
        m_bCookieEngine = false;
    }
    curl_easy_reset(m_hEasy);
    curl_slist_free_all(m_hHeaderList);
    m_hHeaderList = nullptr;
    ResetResponse();
    m_bFollow = spec.followRedirects;
    m_pAbandon = settings.abandon;
    if (Abandoned()) {
        return ERROR_INTERNET_OPERATION_CANCELLED;
    }

    CURL* e = m_hEasy;
    if (curl_easy_setopt(e, CURLOPT_URL, spec.url.c_str()) != CURLE_OK) {
        return ERROR_INTERNET_INVALID_URL;
    }
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, spec.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, spec.freshConnection ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    CURLSH* sessionShare = settings.share ? settings.share->Handle() : nullptr;
    if (sessionShare != nullptr) {
        curl_easy_setopt(e, CURLOPT_SHARE, sessionShare);
        // The cookie engine on, with the session's cookies and no file ("" names none).
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
        m_bCookieEngine = true;
    } else if (CURLSH* share = SharedCaches()) {
        curl_easy_setopt(e, CURLOPT_SHARE, share);
    }
    m_clsShare = settings.share;
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, g_connectTimeoutMs.load());
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, g_stallSeconds.load());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, spec.httpVersion);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CTransfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CTransfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    SetTrustedCertificates(e);
    if (!spec.hasUserAgent && !settings.agent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, settings.agent.c_str());
    }
    if (settings.accessType == INTERNET_OPEN_TYPE_DIRECT) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else if (settings.accessType == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(e, CURLOPT_PROXY, settings.proxy.c_str());
        curl_easy_setopt(e, CURLOPT_NOPROXY, settings.bypass.c_str());
    }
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
        curl_slist* next = curl_slist_append(m_hHeaderList, line.c_str());
        if (next == nullptr) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        m_hHeaderList = next;
    }
    if (m_hHeaderList != nullptr) {
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_hHeaderList);
    }
    if (curl_multi_add_handle(m_hMulti, e) != CURLM_OK) {
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
    m_bActive = true;
    *generation = ++m_nGeneration;
    return ERROR_SUCCESS;
}

void CTransfer::End(unsigned long generation) {
    if (!IsCurrent(generation)) {
        return;
    }
    // A transfer that has ended left its connection in the multi handle's cache; one that is
    // still running is dropped together with its connection.
    curl_multi_remove_handle(m_hMulti, m_hEasy);
    m_bActive = false;
    // The buffer keeps its room (at most PENDING_BOUND and one delivery) for the next request,
    // which would otherwise grow it again from nothing.
    m_strPending.clear();
    m_nPendingOffset = 0;
}

void CTransfer::DropConnections() {
    End(m_nGeneration);
    if (m_hMulti != nullptr) {
        curl_multi_cleanup(m_hMulti);
        m_hMulti = nullptr;
    }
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
            curl_easy_pause(m_hEasy, CURLPAUSE_CONT);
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
           std::chrono::seconds(g_stallSeconds.load());
}

bool CTransfer::TooSlow(Clock::duration waited) {
    if (waited - m_clsRateSamples.back().waited >= RATE_SAMPLE_STEP) {
        m_clsRateSamples.push_back({waited, m_nBytesReceived});
    }
    const Clock::duration window = std::chrono::seconds(m_nLowSpeedSeconds);
    // The newest sample that is at least one window old stands first.
    while (m_clsRateSamples.size() >= 2 && waited - m_clsRateSamples[1].waited >= window) {
        m_clsRateSamples.pop_front();
    }
    const RateSample& oldest = m_clsRateSamples.front();
    const Clock::duration span = waited - oldest.waited;
    if (span < window) {
        return false;
    }
    const auto spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    const std::uint64_t received = m_nBytesReceived - oldest.bytes;
    return received * 1000 <
           static_cast<std::uint64_t>(m_nLowSpeedBytes) * static_cast<std::uint64_t>(spanMs);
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
    while (CURLMsg* message = curl_multi_info_read(m_hMulti, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_hEasy) {
            m_bDone = true;
            m_nResult = m_bOversizedHeaders ? CURLE_WEIRD_SERVER_REPLY : message->data.result;
            // A peer that answers with something other than HTTP: libcurl calls it an
            // unsupported protocol (HTTP/0.9), which here means an invalid response.
            char* ip = nullptr;
            if (m_nResult == CURLE_UNSUPPORTED_PROTOCOL && m_nStatus == 0 &&
                curl_easy_getinfo(m_hEasy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr &&
                ip[0] != '\0') {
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
        if (curl_multi_perform(m_hMulti, &running) != CURLM_OK) {
            Fail(CURLE_FAILED_INIT);
            return ERROR_INTERNET_INTERNAL_ERROR;
        }
        CollectMessages();
        if (Met(until) || m_bDone) {
            continue;
        }
        if (Silent() || TooSlow(m_durWaited + (Clock::now() - start))) {
            Fail(CURLE_OPERATION_TIMEDOUT);
            continue;
        }
        // Waits for the socket or libcurl's own next deadline, whichever comes first.
        curl_multi_poll(m_hMulti, nullptr, 0, POLL_MS, nullptr);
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

}  // namespace internet_detail

}  // namespace platform
