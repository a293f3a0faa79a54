// SPDX-License-Identifier: MIT
// The handle functions of the one-shot URL download: a session handle keeps the agent and proxy
// choice, a URL handle owns its own transfer (a fresh connection per address).

#include <memory>
#include <string_view>

#include "platform/internet/header_text.h"
#include "platform/internet/internet.h"
#include "platform/internet/internet_transfer.h"
#include "platform/internet/url_file_checks.h"
#include "platform/win_error.h"

namespace platform {

using internet_detail::CTransfer;
using internet_detail::HeaderLines;
using internet_detail::RequestSpec;
using internet_detail::SessionSettings;
using internet_detail::StartsWithNoCase;
using internet_detail::Utf8;

// Gives the WinINet-style calls their handles on top of CTransfer. A session handle holds only
// settings; opening a URL makes a second handle that shares those settings, owns a transfer and
// comes back once the response has begun. Reading and the two queries then work on that URL handle
// through its transfer. Closing it, or failing to open it, parks the transfer in a slot of the
// current thread, where the next open on that thread picks it up.
struct InternetHandle {
    enum class Kind { Session, Url };
    static constexpr std::uint32_t MAGIC = 0x51494E48;  // guards against stale handles

    std::uint32_t magic = MAGIC;
    Kind kind = Kind::Session;
    // The settings are const because URL handles share them with their session; a change swaps in
    // a new object instead of editing this one.
    std::shared_ptr<const SessionSettings> settings;
    // Null in a session handle.
    std::unique_ptr<CTransfer> transfer;
    // Set by Begin and handed back with the later wait, read and end calls, since one transfer
    // serves several downloads in turn.
    unsigned long generation = 0;
};

namespace {

// The null test has to come first, as the other two read through the pointer. A handle of the
// wrong kind gets the same error as a null one.
InternetHandle* Checked(HINTERNET handle, InternetHandle::Kind kind) {
    if (handle == nullptr || handle->magic != InternetHandle::MAGIC || handle->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return handle;
}

// The colon is part of the match, so a longer name such as "User-Agent-Hint:" does not count.
bool IsUserAgentLine(std::string_view line) {
    return StartsWithNoCase(line, "user-agent:");
}

// A thread downloads one address after another: its curl handles are kept between them (each
// download still opens and closes a connection of its own), which spares setting them up anew.
thread_local std::unique_ptr<CTransfer> t_idleTransfer;

std::unique_ptr<CTransfer> TakeTransfer() {
    // Moving out empties the slot, so a second URL opened on this thread while the first is still
    // open gets a new transfer instead of sharing one.
    std::unique_ptr<CTransfer> transfer = std::move(t_idleTransfer);
    return transfer ? std::move(transfer) : std::make_unique<CTransfer>();
}

// One transfer at most is kept per thread. If the slot is taken, this one is destroyed on return;
// a null one, as from a session handle, is ignored.
void KeepTransfer(std::unique_ptr<CTransfer> transfer, unsigned long generation) {
    if (transfer && !t_idleTransfer) {
        transfer->End(generation);
        t_idleTransfer = std::move(transfer);
    }
}

}  // namespace

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass,
                        DWORD /*flags*/) {
    auto settings = std::make_shared<SessionSettings>();
    settings->agent = Utf8(agent);
    settings->accessType = accessType;
    settings->proxy = Utf8(proxyName);
    settings->bypass = Utf8(proxyBypass);
    // The caller owns the handle until InternetCloseHandle deletes it.
    auto* handle = new InternetHandle;
    handle->settings = std::move(settings);
    return handle;
}

HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headersLength,
                           DWORD flags, DWORD_PTR /*context*/) {
    InternetHandle* parent = Checked(session, InternetHandle::Kind::Session);
    if (parent == nullptr) {
        return nullptr;
    }
    if (url == nullptr || url[0] == u'\0') {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    RequestSpec spec;
    if (const DWORD status = internet_detail::DownloadAddress(url, &spec.url);
        status != ERROR_SUCCESS) {
        SetLastError(status);
        return nullptr;
    }
    spec.followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    spec.freshConnection = true;
    // HTTP/2 where the server offers it over TLS; the body is the same.
    spec.httpVersion = CURL_HTTP_VERSION_2TLS;
    if (headers != nullptr && headers[0] != u'\0') {
        // Lengths of 0 and of all ones both become -1; any other length is passed on as given.
        const int length = headersLength == 0 || headersLength == static_cast<DWORD>(-1)
                               ? -1
                               : static_cast<int>(headersLength);
        const std::string text = Utf8(headers, length);
        for (std::string_view line : HeaderLines(text)) {
            if (line.find(':') != std::string_view::npos) {
                spec.hasUserAgent = spec.hasUserAgent || IsUserAgentLine(line);
                spec.headerLines.emplace_back(line);
            }
        }
    }
    auto handle = std::make_unique<InternetHandle>();
    handle->kind = InternetHandle::Kind::Url;
    // Sharing the settings lets the session be closed while this URL is still being read.
    handle->settings = parent->settings;
    handle->transfer = TakeTransfer();
    DWORD status = handle->transfer->Begin(*handle->settings, spec, &handle->generation);
    if (status == ERROR_SUCCESS) {
        status = handle->transfer->WaitForResponse(handle->generation);
    }
    if (status != ERROR_SUCCESS) {
        // A failed open gives its transfer back as well. The error is set after that, so nothing
        // done while ending the transfer can replace it.
        KeepTransfer(std::move(handle->transfer), handle->generation);
        SetLastError(status);
        return nullptr;
    }
    return handle.release();
}

BOOL InternetSetAbandonFlag(HINTERNET session, const std::atomic<bool>* flag) {
    InternetHandle* handle = Checked(session, InternetHandle::Kind::Session);
    if (handle == nullptr) {
        return FALSE;
    }
    // Only sessions' later opens see the new flag: URL handles already open keep the settings they
    // were given. Just the pointer is stored, so the flag has to outlive the downloads that watch
    // it.
    auto settings = std::make_shared<SessionSettings>(*handle->settings);
    settings->abandon = flag;
    handle->settings = std::move(settings);
    return TRUE;
}

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read) {
    // Cleared before any check, so a caller finds 0 after every failure too.
    if (read != nullptr) {
        *read = 0;
    }
    InternetHandle* handle = Checked(file, InternetHandle::Kind::Url);
    if (handle == nullptr) {
        return FALSE;
    }
    if (read == nullptr || (buffer == nullptr && toRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Asking for no bytes succeeds even with a null buffer and leaves the transfer untouched.
    if (toRead == 0) {
        return TRUE;
    }
    std::size_t got = 0;
    const DWORD status = handle->transfer->Read(handle->generation, buffer, toRead, &got);
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return FALSE;
    }
    *read = static_cast<DWORD>(got);
    return TRUE;
}

BOOL InternetQueryStatusCode(HINTERNET file, DWORD* statusCode) {
    InternetHandle* handle = Checked(file, InternetHandle::Kind::Url);
    if (handle == nullptr || statusCode == nullptr) {
        return FALSE;
    }
    *statusCode = static_cast<DWORD>(handle->transfer->StatusCode());
    return TRUE;
}

BOOL InternetQueryHeader(HINTERNET file, std::string_view name, std::string* value) {
    InternetHandle* handle = Checked(file, InternetHandle::Kind::Url);
    if (handle == nullptr || value == nullptr) {
        return FALSE;
    }
    // Header names are matched without regard to case, so the name asked for is put in lower case
    // first.
    return internet_detail::HeaderValue(handle->transfer->RawHeaders(),
                                        internet_detail::LowerName(name), value)
               ? TRUE
               : FALSE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    // Both kinds may be closed here, so the kind is not tested as Checked would do.
    if (handle == nullptr || handle->magic != InternetHandle::MAGIC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    handle->magic = 0;
    KeepTransfer(std::move(handle->transfer), handle->generation);
    delete handle;
    return TRUE;
}

}  // namespace platform
