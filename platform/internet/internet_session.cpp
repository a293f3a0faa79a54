// SPDX-License-Identifier: MIT
// CInternetSession, CHttpConnection and CHttpFile over the transfer engine.

#include <algorithm>
#include <cctype>

#include "platform/internet/header_text.h"
#include "platform/internet/internet.h"
#include "platform/internet/internet_transfer.h"
#include "platform/win_error.h"

namespace platform {

using internet_detail::CTransfer;
using internet_detail::HeaderValue;
using internet_detail::LowerName;
using internet_detail::RequestSpec;
using internet_detail::SessionSettings;
using internet_detail::Utf8;

namespace {

// Splits header text into its non-empty lines; false when a line is not "Name: value".
bool SplitHeaderLines(std::string_view text, std::vector<std::string>* lines) {
    for (std::string_view line : internet_detail::HeaderLines(text)) {
        const std::size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) {
            return false;
        }
        lines->emplace_back(line);
    }
    return true;
}

[[noreturn]] void Raise(DWORD error, DWORD_PTR context = 0) {
    throw CInternetException(error, context);
}

}  // namespace

// ---- CInternetSession -------------------------------------------------------------------------

CInternetSession::CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD accessType,
                                   LPCWSTR proxyName, LPCWSTR proxyBypass, DWORD /*flags*/)
    : m_nContext(context) {
    auto settings = std::make_shared<SessionSettings>();
    settings->agent = Utf8(agent);
    settings->accessType = accessType;
    settings->proxy = Utf8(proxyName);
    settings->bypass = Utf8(proxyBypass);
    settings->share = std::make_shared<const internet_detail::CSessionShare>(true);
    m_clsSettings = std::move(settings);
}

CInternetSession::~CInternetSession() = default;

void CInternetSession::Close() {
    m_clsSettings.reset();
}

void CInternetSession::SetAbandonFlag(const std::atomic<bool>* flag) {
    if (!m_clsSettings) {
        return;
    }
    // Connections already handed out keep the settings they were given.
    auto settings = std::make_shared<SessionSettings>(*m_clsSettings);
    settings->abandon = flag;
    m_clsSettings = std::move(settings);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, INTERNET_PORT port,
                                                     LPCWSTR userName, LPCWSTR password) {
    return GetHttpConnection(server, DWORD{0}, port, userName, password);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, DWORD flags,
                                                     INTERNET_PORT port, LPCWSTR userName,
                                                     LPCWSTR password) {
    if (!m_clsSettings) {
        Raise(ERROR_INTERNET_INVALID_OPERATION, m_nContext);
    }
    if (server == nullptr || server[0] == u'\0') {
        Raise(ERROR_INTERNET_INVALID_URL, m_nContext);
    }
    const bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
    if (port == INTERNET_INVALID_PORT_NUMBER) {
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    }
    return new CHttpConnection(m_clsSettings, CStringW(server), port, secure, CStringW(userName),
                               CStringW(password));
}

// ---- CHttpConnection --------------------------------------------------------------------------

CHttpConnection::CHttpConnection(std::shared_ptr<const SessionSettings> settings, CStringW server,
                                 INTERNET_PORT port, bool secure, CStringW userName,
                                 CStringW password)
    : m_clsSettings(std::move(settings)),
      m_clsTransfer(std::make_shared<CTransfer>()),
      m_strServer(std::move(server)),
      m_nPort(port),
      m_bSecure(secure),
      m_strUserName(std::move(userName)),
      m_strPassword(std::move(password)) {}

CHttpConnection::~CHttpConnection() = default;

void CHttpConnection::Close() {
    if (m_clsTransfer) {
        m_clsTransfer->DropConnections();
    }
    m_clsTransfer.reset();
}

CHttpFile* CHttpConnection::OpenRequest(int verb, LPCWSTR objectName, LPCWSTR referer,
                                        DWORD_PTR context, LPCWSTR* acceptTypes, LPCWSTR version,
                                        DWORD flags) {
    if (!m_clsTransfer || !m_clsSettings) {
        Raise(ERROR_INTERNET_INVALID_OPERATION, context);
    }
    if (verb != HTTP_VERB_GET && verb != HTTP_VERB_HEAD && verb != HTTP_VERB_POST) {
        Raise(ERROR_INTERNET_INVALID_OPERATION, context);
    }
    long httpVersion = CURL_HTTP_VERSION_1_1;
    const std::string versionText = Utf8(version);
    if (versionText == "HTTP/1.0") {
        httpVersion = CURL_HTTP_VERSION_1_0;
    } else if (!versionText.empty() && versionText != "HTTP/1.1") {
        Raise(ERROR_INTERNET_INVALID_OPERATION, context);
    }
    std::string target = EncodeRequestTarget(Utf8(objectName));
    if (target.empty() || target[0] != '/') {
        target.insert(target.begin(), '/');
    }
    // A request target has no fragment: a '#' of the caller's is a character of the path or
    // query, and only its escape says so.
    for (std::size_t at = target.find('#'); at != std::string::npos; at = target.find('#', at)) {
        target.replace(at, 1, "%23");
    }
    std::string host = Utf8(m_strServer.GetString());
    if (host.find(':') != std::string::npos && host.front() != '[') {
        host = "[" + host + "]";  // an IPv6 literal
    }
    auto* file = new CHttpFile(
        m_clsSettings, m_clsTransfer, m_bSecure ? "https" : "http", host, m_nPort,
        std::move(target), verb, httpVersion, (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0,
        Utf8(m_strUserName.GetString()), Utf8(m_strPassword.GetString()), CStringW(objectName));
    if (referer != nullptr && referer[0] != u'\0') {
        file->AddRequestHeaders((CStringW(u"Referer: ") + referer).GetString(),
                                HTTP_ADDREQ_FLAG_ADD);
    }
    if (acceptTypes != nullptr && acceptTypes[0] != nullptr) {
        CStringW accept(u"Accept: ");
        for (int i = 0; acceptTypes[i] != nullptr; ++i) {
            if (i > 0) {
                accept += u", ";
            }
            accept += acceptTypes[i];
        }
        file->AddRequestHeaders(accept.GetString(), HTTP_ADDREQ_FLAG_ADD);
    }
    return file;
}

// ---- CHttpFile --------------------------------------------------------------------------------

CHttpFile::CHttpFile(std::shared_ptr<const SessionSettings> settings,
                     std::shared_ptr<CTransfer> transfer, std::string scheme, std::string host,
                     INTERNET_PORT port, std::string target, int verb, long httpVersion,
                     bool followRedirects, std::string userName, std::string password,
                     CStringW object)
    : m_clsSettings(std::move(settings)),
      m_clsTransfer(std::move(transfer)),
      m_strScheme(std::move(scheme)),
      m_strHost(std::move(host)),
      m_nPort(port),
      m_strTarget(std::move(target)),
      m_nVerb(verb),
      m_nHttpVersion(httpVersion),
      m_bFollowRedirects(followRedirects),
      m_strUserName(std::move(userName)),
      m_strPassword(std::move(password)),
      m_strObject(std::move(object)) {}

CHttpFile::~CHttpFile() {
    Close();
}

BOOL CHttpFile::AddRequestHeaders(LPCWSTR headers, DWORD flags, int length) {
    if (headers == nullptr || m_bSent || m_bClosed) {
        return FALSE;
    }
    std::vector<std::string> lines;
    if (!SplitHeaderLines(Utf8(headers, length), &lines) || lines.empty()) {
        return FALSE;
    }
    for (std::string& line : lines) {
        std::string name = LowerName(line);
        auto same = std::find_if(m_clsHeaders.begin(), m_clsHeaders.end(),
                                 [&](const Header& h) { return h.name == name; });
        if ((flags & HTTP_ADDREQ_FLAG_ADD_IF_NEW) != 0) {
            if (same == m_clsHeaders.end()) {
                m_clsHeaders.push_back({std::move(name), std::move(line)});
            }
        } else if ((flags & HTTP_ADDREQ_FLAG_REPLACE) != 0 && same != m_clsHeaders.end()) {
            same->line = std::move(line);
        } else {
            m_clsHeaders.push_back({std::move(name), std::move(line)});
        }
    }
    return TRUE;
}

BOOL CHttpFile::SendRequest(LPCWSTR headers, DWORD headersLength, const void* optional,
                            DWORD optionalLength) {
    if (m_bClosed || !m_clsTransfer) {
        Raise(ERROR_INTERNET_INVALID_OPERATION);
    }
    if (headers != nullptr && headers[0] != u'\0') {
        const int length = headersLength == 0 || headersLength == static_cast<DWORD>(-1)
                               ? -1
                               : static_cast<int>(headersLength);
        if (!AddRequestHeaders(headers, HTTP_ADDREQ_FLAG_ADD, length)) {
            Raise(ERROR_INTERNET_INVALID_OPERATION);
        }
    }
    RequestSpec spec;
    spec.url = m_strScheme + "://" + m_strHost + ":" + std::to_string(m_nPort) + m_strTarget;
    spec.head = m_nVerb == HTTP_VERB_HEAD;
    if (m_nVerb == HTTP_VERB_POST) {
        m_strPostBody.assign(static_cast<const char*>(optional),
                             optional != nullptr ? optionalLength : 0);
        spec.postBody = &m_strPostBody;
    }
    spec.httpVersion = m_nHttpVersion;
    spec.followRedirects = m_bFollowRedirects;
    spec.userName = m_strUserName;
    spec.password = m_strPassword;
    for (const Header& header : m_clsHeaders) {
        spec.headerLines.push_back(header.line);
        spec.hasUserAgent = spec.hasUserAgent || header.name == "user-agent";
    }
    DWORD status = m_clsTransfer->Begin(*m_clsSettings, spec, &m_nGeneration);
    if (status == ERROR_SUCCESS) {
        status = m_clsTransfer->WaitForResponse(m_nGeneration);
    }
    m_bSent = true;
    if (status != ERROR_SUCCESS) {
        m_clsTransfer->End(m_nGeneration);
        Raise(status);
    }
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD infoLevel, CStringW& text) const {
    text.Empty();
    if (!m_bSent || !m_clsTransfer || !m_clsTransfer->IsCurrent(m_nGeneration) ||
        !m_clsTransfer->HeadersDone()) {
        return FALSE;
    }
    const std::string& raw = m_clsTransfer->RawHeaders();
    std::string value;
    switch (infoLevel) {
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            value = raw;
            break;
        case HTTP_QUERY_STATUS_CODE:
            value = std::to_string(m_clsTransfer->StatusCode());
            break;
        case HTTP_QUERY_CONTENT_LENGTH:
            if (!HeaderValue(raw, "content-length", &value)) {
                return FALSE;
            }
            break;
        case HTTP_QUERY_LOCATION:
            if (!HeaderValue(raw, "location", &value)) {
                return FALSE;
            }
            break;
        default:
            return FALSE;
    }
    // Header bytes are ASCII in practice; any other byte keeps its value as one unit.
    std::u16string wide(value.size(), u'\0');
    for (std::size_t i = 0; i < value.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(value[i]));
    }
    text = CStringW(std::move(wide));
    return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& statusCode) const {
    statusCode = 0;
    if (!m_bSent || !m_clsTransfer || !m_clsTransfer->IsCurrent(m_nGeneration)) {
        return FALSE;
    }
    statusCode = static_cast<DWORD>(m_clsTransfer->StatusCode());
    return statusCode != 0 ? TRUE : FALSE;
}

UINT CHttpFile::Read(void* buffer, UINT count) {
    if (m_bClosed || !m_bSent || !m_clsTransfer) {
        Raise(ERROR_INTERNET_INVALID_OPERATION);
    }
    if (count == 0) {
        return 0;
    }
    if (buffer == nullptr) {
        Raise(ERROR_INTERNET_INVALID_OPERATION);
    }
    std::size_t got = 0;
    const DWORD status = m_clsTransfer->Read(m_nGeneration, buffer, count, &got);
    if (status != ERROR_SUCCESS) {
        Raise(status);
    }
    return static_cast<UINT>(got);
}

void CHttpFile::Close() {
    if (m_bClosed) {
        return;
    }
    m_bClosed = true;
    if (m_clsTransfer) {
        m_clsTransfer->End(m_nGeneration);
    }
    m_clsTransfer.reset();
}

}  // namespace platform
