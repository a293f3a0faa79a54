// SPDX-License-Identifier: MIT
#include "platform/internet/internet_session_share.h"

namespace platform::internet_detail {

// Builds a libcurl share on the first Handle call and serialises its use through the Lock and
// Unlock callbacks, with the destructor freeing it only if it was made.
CSessionShare::~CSessionShare() {
    if (m_hShare != nullptr) {
        curl_share_cleanup(m_hShare);
    }
}

CURLSH* CSessionShare::Handle() const {
    // The flag is set even when the lambda returns early, so a failure is final: later calls
    // return null without a second attempt.
    std::call_once(m_clsMade, [this] {
        CURLSH* share = curl_share_init();
        if (share == nullptr) {
            return;
        }
        // The cookie engine starts empty: no file is named, so none is ever read or written.
        const bool complete =
            curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CSessionShare::Lock) == CURLSHE_OK &&
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CSessionShare::Unlock) == CURLSHE_OK &&
            curl_share_setopt(share, CURLSHOPT_USERDATA, const_cast<CSessionShare*>(this)) ==
                CURLSHE_OK &&
            (!m_bWithCookies ||
             curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK) &&
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
        if (!complete) {
            // Some option was refused, so the half-configured share is dropped and m_hShare stays
            // null.
            curl_share_cleanup(share);
            return;
        }
        m_hShare = share;
    });
    return m_hShare;
}

void CSessionShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // The kind of data picks the mutex, so a name lookup does not wait for a cookie access.
    static_cast<const CSessionShare*>(self)->m_clsLocks[data].lock();
}

void CSessionShare::Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<const CSessionShare*>(self)->m_clsLocks[data].unlock();
}

}  // namespace platform::internet_detail
