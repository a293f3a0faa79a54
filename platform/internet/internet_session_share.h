// SPDX-License-Identifier: MIT
#pragma once
// What the connections of one internet session share, as the Windows client's session does:
// the cookies its servers set, its name lookups and its TLS sessions. One libcurl share per
// session, made on the first request; the cookies live in memory for the life of the session
// and are never read from or written to a file. The one-shot downloads have one such share for
// the whole process, without cookies.

#include <curl/curl.h>

#include <mutex>

namespace platform::internet_detail {

class CSessionShare {
  public:
    // `withCookies`: the share holds cookies too (a session's), not only name lookups and TLS
    // sessions.
    explicit CSessionShare(bool withCookies) : m_bWithCookies(withCookies) {}
    ~CSessionShare();
    CSessionShare(const CSessionShare&) = delete;
    CSessionShare& operator=(const CSessionShare&) = delete;

    // The share, made on the first call (any thread); null when libcurl cannot make one. Every
    // easy handle given it must be cleaned up (or given another share) before this object is
    // destroyed: its holders keep it alive with a shared_ptr.
    [[nodiscard]] CURLSH* Handle() const;

  private:
    static void Lock(CURL* easy, curl_lock_data data, curl_lock_access access, void* self);
    static void Unlock(CURL* easy, curl_lock_data data, void* self);

    const bool m_bWithCookies;
    mutable std::once_flag m_clsMade;
    mutable CURLSH* m_hShare = nullptr;
    // The session's connections may run on several threads at once.
    mutable std::mutex m_clsLocks[CURL_LOCK_DATA_LAST];
};

}  // namespace platform::internet_detail
