// SPDX-License-Identifier: MIT
#include "platform/internet/pooled_download.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/internet/curl_errors.h"
#include "platform/internet/header_text.h"
#include "platform/internet/internet.h"
#include "platform/internet/transfer_setup.h"
#include "platform/internet/url_file_checks.h"
#include "platform/win_error.h"

namespace platform::internet_detail {

namespace {

// Whole read chunks staged before they are judged and written together.
constexpr std::size_t STAGED_CHUNKS = 4;

}  // namespace

CPooledDownload::CPooledDownload(std::string address, std::string target, const UrlFileRules& rules,
                                 CDownloadPool::Done done, bool freshConnection)
    : m_strAddress(std::move(address)),
      m_strTarget(std::move(target)),
      m_clsRules(rules),
      m_fnDone(std::move(done)),
      m_bFreshConnection(freshConnection) {
    const InternetLimits limits = GetInternetLimits();
    m_nStallSeconds = limits.stallSeconds;
    m_clsSpeedWatch.Start(limits.lowSpeedBytesPerSecond, limits.lowSpeedSeconds);
}

bool CPooledDownload::SetUp(CURL* e, CURLSH* share) {
    m_hEasy = e;
    if (curl_easy_setopt(e, CURLOPT_URL, m_strAddress.c_str()) != CURLE_OK) {
        return false;
    }
    SetCommonOptions(e, Redirects::kFollow);
    if (share != nullptr) {
        curl_easy_setopt(e, CURLOPT_SHARE, share);
    }
    const std::string agent = Utf8(URL_FILE_AGENT);
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());  // libcurl copies it
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // HTTP/2 where the server offers it over TLS, and there a new request waits for a
    // connection that may carry it as a stream rather than opening one more. Plain http stays
    // HTTP/1.1, where waiting would only hold the first requests to a host back.
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    if (StartsWithNoCase(m_strAddress, "https://")) {
        curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
    }
    if (m_bFreshConnection) {
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CPooledDownload::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CPooledDownload::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    return true;
}

bool CPooledDownload::GiveUpNow(Clock::time_point now) {
    if (m_bFailed) {
        return true;
    }
    if (m_clsRules.abandon != nullptr && m_clsRules.abandon->load()) {
        return !Fail(UrlFileFailure::kTransfer, ERROR_INTERNET_OPERATION_CANCELLED);
    }
    // Before the first byte, connecting has its own limit, and libcurl's own check (one byte a
    // second over the stall limit) sees a silent peer; a download waiting for a connection to
    // its host is not judged at all.
    if (!m_bAnyBytes) {
        return false;
    }
    if (now - m_clsLastProgress > std::chrono::seconds(m_nStallSeconds)) {
        return !Fail(UrlFileFailure::kTransfer, ERROR_INTERNET_TIMEOUT);
    }
    if (m_clsSpeedWatch.TooSlow(now - m_clsFirstByte, m_nBytesReceived)) {
        return !Fail(UrlFileFailure::kTransfer, ERROR_INTERNET_TIMEOUT);
    }
    return false;
}

void CPooledDownload::Finish(CURLcode code, CURL* easy) {
    if (m_bFailed) {
        Report(m_nStatus);
        return;
    }
    if (m_bOversizedHeaders) {
        code = CURLE_WEIRD_SERVER_REPLY;
    }
    // A peer that answers with something other than HTTP: libcurl calls it an unsupported
    // protocol (HTTP/0.9), which here means an invalid response.
    char* ip = nullptr;
    if (code == CURLE_UNSUPPORTED_PROTOCOL && m_nHeadStatus == 0 &&
        curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr &&
        ip[0] != '\0') {
        code = CURLE_WEIRD_SERVER_REPLY;
    }
    if (code != CURLE_OK) {
        (void)Fail(UrlFileFailure::kTransfer, InternetErrorFromCurl(code));
    } else if (!m_bHeadersDone) {
        (void)Fail(UrlFileFailure::kTransfer, ERROR_HTTP_INVALID_SERVER_RESPONSE);
    } else if ((m_bBodyBegun || BeginBody(easy)) && DrainChunks(true)) {
        if (const DWORD status = m_clsFile->Commit(); status != ERROR_SUCCESS) {
            (void)Fail(UrlFileFailure::kFile, status);
        }
    }
    Report(m_bFailed ? m_nStatus : ERROR_SUCCESS);
}

void CPooledDownload::FinishUnstarted(UrlFileFailure failure, DWORD status) {
    (void)Fail(failure, status);
    Report(status);
}

bool CPooledDownload::BeginBody(CURL* /*easy*/) {
    m_bBodyBegun = true;
    m_clsReport.httpStatus = m_nHeadStatus;
    m_clsReport.retryAfter = m_strRetryAfter;
    m_clsReport.robotsTag = m_strRobotsTag;
    // An error status announces an error page, whatever its body looks like.
    if (m_nHeadStatus < 200 || m_nHeadStatus > 299) {
        return Fail(UrlFileFailure::kHttpStatus, ERROR_INVALID_DATA);
    }
    if (m_strTarget.empty()) {
        return Fail(UrlFileFailure::kName, ERROR_INVALID_NAME);
    }
    m_clsFile.emplace(m_strTarget);
    if (m_clsFile->OpenError() != ERROR_SUCCESS) {
        return Fail(UrlFileFailure::kFile, m_clsFile->OpenError());
    }
    m_strStaged.reserve(STAGED_CHUNKS * URL_FILE_CHUNK_BYTES + CURL_MAX_WRITE_SIZE);
    return true;
}

// The chunks fall where DownloadUrlToFile's reads put them: every URL_FILE_CHUNK_BYTES bytes of
// the body, the first one shown to the rules before anything is written.
bool CPooledDownload::DrainChunks(bool atEnd) {
    const std::size_t whole = m_strStaged.size() / URL_FILE_CHUNK_BYTES * URL_FILE_CHUNK_BYTES;
    const std::size_t judged = atEnd ? m_strStaged.size() : whole;
    if (!m_bFirstJudged && (judged > 0 || atEnd)) {
        m_bFirstJudged = true;
        if (m_clsRules.acceptFirstBytes != nullptr &&
            !m_clsRules.acceptFirstBytes(std::string_view(
                m_strStaged.data(), std::min<std::size_t>(judged, URL_FILE_CHUNK_BYTES)))) {
            return Fail(UrlFileFailure::kRefusedStart, ERROR_INVALID_DATA);
        }
    }
    for (std::size_t at = 0; at < judged; at += URL_FILE_CHUNK_BYTES) {
        const auto chunk =
            static_cast<DWORD>(std::min<std::size_t>(judged - at, URL_FILE_CHUNK_BYTES));
        m_clsReport.bodyBytes += chunk;
        if (m_clsRules.maxBodyBytes != 0 && m_clsReport.bodyBytes > m_clsRules.maxBodyBytes) {
            return Fail(UrlFileFailure::kTooLarge, ERROR_FILE_TOO_LARGE);
        }
        if (IsErrorPage(m_strStaged.data() + at, chunk)) {
            return Fail(UrlFileFailure::kErrorPage, ERROR_INVALID_DATA);
        }
    }
    if (judged > 0) {
        if (const DWORD status = m_clsFile->Write(m_strStaged.data(), judged);
            status != ERROR_SUCCESS) {
            return Fail(UrlFileFailure::kFile, status);
        }
        m_strStaged.erase(0, judged);
    }
    return true;
}

bool CPooledDownload::Fail(UrlFileFailure failure, DWORD status) {
    if (!m_bFailed) {
        m_bFailed = true;
        m_nStatus = status;
        m_clsReport.failure = failure;
    }
    return false;
}

void CPooledDownload::Report(DWORD status) {
    if (m_bReported) {
        return;
    }
    m_bReported = true;
    m_clsFile.reset();  // an uncommitted file goes before the caller hears of it
    if (m_fnDone) {
        m_fnDone(status, m_clsReport);
    }
}

std::size_t CPooledDownload::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* download = static_cast<CPooledDownload*>(self);
    const std::size_t bytes = size * count;
    download->m_clsLastProgress = Clock::now();
    download->m_nBytesReceived += bytes;
    if (!download->m_bHeadersDone) {
        return bytes;  // the body of an interim or followed response
    }
    if (download->m_bFailed) {
        return 0;  // ends the transfer
    }
    if (!download->m_bBodyBegun && !download->BeginBody(download->m_hEasy)) {
        return 0;
    }
    download->m_strStaged.append(data, bytes);
    if (download->m_strStaged.size() >= STAGED_CHUNKS * URL_FILE_CHUNK_BYTES &&
        !download->DrainChunks(false)) {
        return 0;
    }
    return bytes;
}

std::size_t CPooledDownload::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* download = static_cast<CPooledDownload*>(self);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    download->m_clsLastProgress = Clock::now();
    if (!download->m_bAnyBytes) {
        download->m_bAnyBytes = true;
        download->m_clsFirstByte = download->m_clsLastProgress;
    }
    download->m_nBytesReceived += bytes;
    download->m_nHeaderBytes += bytes;
    if (download->m_nHeaderBytes > MAX_HEADER_BYTES) {
        download->m_bOversizedHeaders = true;
        return 0;  // ends the transfer
    }
    const bool statusLine = StartsWithNoCase(line, "http/");
    if (download->m_bHeadersDone && !statusLine) {
        return bytes;  // trailers of a chunked body
    }
    if (statusLine) {
        download->m_bHeadersDone = false;
        download->m_bHasLocation = false;
        download->m_strRetryAfter.reset();
        download->m_strRobotsTag.reset();
        download->m_nHeadStatus = 0;
        download->m_nHeaderBytes = bytes;
        if (const std::size_t space = line.find(' '); space != std::string_view::npos) {
            long status = 0;
            for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9';
                 ++i) {
                status = status * 10 + (line[i] - '0');
                if (status > 999) {
                    break;
                }
            }
            download->m_nHeadStatus = status;
        }
    } else if (StartsWithNoCase(line, "location:")) {
        download->m_bHasLocation = true;
    } else if (StartsWithNoCase(line, "retry-after:") && !download->m_strRetryAfter) {
        std::string value;
        if (HeaderValue(line, "retry-after", &value)) {
            download->m_strRetryAfter = std::move(value);
        }
    } else if (StartsWithNoCase(line, "x-robots-tag:") && !download->m_strRobotsTag) {
        std::string value;
        if (HeaderValue(line, "x-robots-tag", &value)) {
            download->m_strRobotsTag = std::move(value);
        }
    }
    const bool blank = line == "\r\n" || line == "\n";
    if (blank && download->m_nHeadStatus >= 200 &&
        !(IsRedirectStatus(download->m_nHeadStatus) && download->m_bHasLocation)) {
        download->m_bHeadersDone = true;
    }
    return bytes;
}

}  // namespace platform::internet_detail
