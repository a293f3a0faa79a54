// SPDX-License-Identifier: MIT
#pragma once
// Many downloads into files at once over kept connections: each download keeps every rule of
// DownloadUrlToFile (url_file_download.h: the agent, redirects, certificates, the refusal of
// error statuses, error pages and first bytes the rules refuse, the size limit, the transfer
// limits, a file whole or not at all) and its statuses and reports, while the pool keeps its
// connections between downloads (per host, HTTP/1.1 keep-alive), multiplexes them over HTTP/2
// where the server offers it by ALPN, resumes TLS sessions and shares name lookups.
//
// At most `maxHostConnections` connections to one host are open at a time, whatever the number
// of downloads asked for: the others wait their turn (over HTTP/2 they become streams of the
// connection instead). No cookies are kept or sent. A server that closes a kept connection is
// answered by a new one (libcurl sends the request again when a reused connection turns out
// dead before any answer), which is not a failure.
//
// One thread of the pool's own drives every transfer; the body goes to the file as it arrives,
// at most a few read chunks of it held per download.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/internet/url_file_download.h"
#include "platform/win_types.h"

namespace platform {

class PLATFORM_API CDownloadPool {
  public:
    // Called once per download, on the pool's thread (or on the caller's, for a download refused
    // before it starts): the status and report DownloadUrlToFile would give. The file is in place
    // (status 0) or gone before the call.
    using Done = std::function<void(DWORD status, const UrlFileReport& report)>;

    static constexpr long kDefaultHostConnections = 6;

    // Whether a download may use a kept connection and leave its own for the next: kFresh
    // opens one for the download alone and closes it at the end, as DownloadUrlToFile does.
    enum class Connection { kKept, kFresh };

    explicit CDownloadPool(long maxHostConnections = kDefaultHostConnections);
    // Gives up every download still under way (each done with ERROR_INTERNET_OPERATION_CANCELLED,
    // no file left) and ends the pool's thread.
    ~CDownloadPool();
    CDownloadPool(const CDownloadPool&) = delete;
    CDownloadPool& operator=(const CDownloadPool&) = delete;

    // Starts downloading `url` into `filePath` under `rules` (their abandon flag is watched
    // several times a second). Any thread; returns at once.
    void Start(const char16_t* url, const char16_t* filePath, const UrlFileRules& rules, Done done,
               Connection connection = Connection::kKept);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace platform
