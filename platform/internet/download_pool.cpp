// SPDX-License-Identifier: MIT
#include "platform/internet/download_pool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/internet/curl_handles.h"
#include "platform/internet/pooled_download.h"
#include "platform/internet/transfer_setup.h"
#include "platform/internet/url_file_checks.h"
#include "platform/win_error.h"

namespace platform {

using internet_detail::CPooledDownload;
using internet_detail::CurlEasyPtr;
using internet_detail::CurlMultiPtr;
using internet_detail::CurlSharePtr;

namespace {

// How long the pool's thread sleeps at most between two looks at its downloads' flags.
constexpr int WATCH_MS = 100;
// Connections kept open for later downloads, over all hosts.
constexpr long KEPT_CONNECTIONS = 256;
// HTTP/2 streams one connection carries at once: past them a new connection is opened (within
// the host's limit), so that large pictures do not all share one congestion window.
constexpr long STREAMS_PER_CONNECTION = 8;
// Easy handles kept for the next downloads rather than made anew.
constexpr std::size_t IDLE_HANDLES = 64;

}  // namespace

// Runs many downloads on one thread around a libcurl multi handle. Callers put a download in a
// mutex-guarded inbox and wake the thread, which gives it an easy handle, drives it with the
// others and finishes it when libcurl reports its end or the download asks to give up. Only the
// inbox and the closing flag pass between threads under the mutex; the running list and the idle
// handles belong to the pool's thread and need no lock. Destruction sets the flag, wakes the
// thread and joins it before any handle is freed.
struct CDownloadPool::Impl {
    explicit Impl(long maxHostConnections) {
        internet_detail::StartCurl();
        m_hMulti.reset(curl_multi_init());
        if (m_hMulti) {
            curl_multi_setopt(m_hMulti.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
            curl_multi_setopt(m_hMulti.get(), CURLMOPT_MAX_HOST_CONNECTIONS, maxHostConnections);
            curl_multi_setopt(m_hMulti.get(), CURLMOPT_MAXCONNECTS, KEPT_CONNECTIONS);
            curl_multi_setopt(m_hMulti.get(), CURLMOPT_MAX_CONCURRENT_STREAMS,
                              STREAMS_PER_CONNECTION);
        }
        // Only the pool's thread uses the share, so it needs no locks.
        m_hShare.reset(curl_share_init());
        // Nothing here refuses a download for lack of a share: SetUp is then passed null. Without
        // a multi handle, however, no download can start.
        if (m_hShare) {
            curl_share_setopt(m_hShare.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(m_hShare.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
        // Started last, because Run uses both handles at once. Without a multi handle there is no
        // thread, and Add answers each download itself.
        if (m_hMulti) {
            m_clsThread = std::thread([this] { Run(); });
        }
    }

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bClosing = true;
        }
        // Not joinable when the multi handle could not be made, so this also keeps the wakeup from
        // getting a null handle.
        if (m_clsThread.joinable()) {
            curl_multi_wakeup(m_hMulti.get());
            m_clsThread.join();
        }
    }

    void Add(std::unique_ptr<CPooledDownload> download) {
        if (!m_hMulti) {
            download->FinishUnstarted(UrlFileFailure::kTransfer, ERROR_INTERNET_OUT_OF_HANDLES);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vecInbox.push_back(std::move(download));
        }
        // A wakeup sent while the thread is not polling makes its next poll return at once, so a
        // download added just after the inbox was emptied does not wait out WATCH_MS.
        curl_multi_wakeup(m_hMulti.get());
    }

    struct Running {
        std::unique_ptr<CPooledDownload> download;
        CurlEasyPtr easy;
    };

    void Run() {
        std::vector<Running> running;
        for (;;) {
            std::vector<std::unique_ptr<CPooledDownload>> arrived;
            bool closing = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Taking the whole inbox in one swap keeps the lock short. Downloads are started
                // and finished without it, since a completion callback that calls Start would lock
                // the same mutex again.
                arrived.swap(m_vecInbox);
                closing = m_bClosing;
            }
            // Done even when closing, so that downloads still in the inbox join the running list
            // and are cancelled with the rest instead of vanishing without an answer.
            for (auto& download : arrived) {
                StartOne(std::move(download), &running);
            }
            if (closing) {
                for (Running& one : running) {
                    // Each easy handle leaves the multi handle before `running` goes out of scope
                    // and cleans it up.
                    curl_multi_remove_handle(m_hMulti.get(), one.easy.get());
                    one.download->FinishUnstarted(UrlFileFailure::kTransfer,
                                                  ERROR_INTERNET_OPERATION_CANCELLED);
                }
                return;
            }
            int stillRunning = 0;
            curl_multi_perform(m_hMulti.get(), &stillRunning);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_hMulti.get(), &left)) {
                if (message->msg == CURLMSG_DONE) {
                    // Both values are copied out as arguments, because the message does not
                    // survive the curl_multi_remove_handle call inside FinishOne.
                    FinishOne(message->easy_handle, message->data.result, &running);
                }
            }
            const auto now = CPooledDownload::Clock::now();
            for (std::size_t i = 0; i < running.size();) {
                if (running[i].download->GiveUpNow(now)) {
                    // FinishOne moves the last entry into slot i, so i stays put. With A, B, C
                    // running and A given up, the list becomes C, B and slot 0 is looked at again
                    // for C.
                    FinishOne(running[i].easy.get(), CURLE_ABORTED_BY_CALLBACK, &running);
                } else {
                    ++i;
                }
            }
            // Returns early on socket activity or a wakeup; otherwise after 100 ms, so an idle
            // pool checks its downloads about ten times a second.
            curl_multi_poll(m_hMulti.get(), nullptr, 0, WATCH_MS, nullptr);
        }
    }

    void StartOne(std::unique_ptr<CPooledDownload> download, std::vector<Running>* running) {
        CurlEasyPtr easy = TakeHandle();
        if (!easy) {
            download->FinishUnstarted(UrlFileFailure::kTransfer, ERROR_INTERNET_OUT_OF_HANDLES);
            return;
        }
        // SetUp may stop with some options already set; KeepHandle resets them before the handle
        // is used again.
        if (!download->SetUp(easy.get(), m_hShare.get())) {
            download->FinishUnstarted(UrlFileFailure::kTransfer, ERROR_INTERNET_INVALID_URL);
            KeepHandle(std::move(easy));
            return;
        }
        if (curl_multi_add_handle(m_hMulti.get(), easy.get()) != CURLM_OK) {
            download->FinishUnstarted(UrlFileFailure::kTransfer, ERROR_INTERNET_INTERNAL_ERROR);
            KeepHandle(std::move(easy));
            return;
        }
        running->push_back({std::move(download), std::move(easy)});
    }

    // The single end for transfers that completed and those given up. The entry is found by its
    // handle's address, and a handle not in the list is ignored.
    void FinishOne(CURL* easy, CURLcode code, std::vector<Running>* running) {
        for (std::size_t i = 0; i < running->size(); ++i) {
            if ((*running)[i].easy.get() != easy) {
                continue;
            }
            // Moved out before the slot is overwritten, which also makes it harmless when the
            // entry is itself the last one.
            Running one = std::move((*running)[i]);
            (*running)[i] = std::move(running->back());
            running->pop_back();
            // A transfer that ended leaves its connection in the multi handle's cache for the
            // next download to the host; one given up takes its connection with it.
            curl_multi_remove_handle(m_hMulti.get(), easy);
            // Must precede KeepHandle, whose reset wipes the options this transfer was set up
            // with.
            one.download->Finish(code, easy);
            KeepHandle(std::move(one.easy));
            return;
        }
    }

    CurlEasyPtr TakeHandle() {
        if (m_vecIdle.empty()) {
            return CurlEasyPtr(curl_easy_init());
        }
        CurlEasyPtr easy = std::move(m_vecIdle.back());
        m_vecIdle.pop_back();
        return easy;
    }

    // The handle must already be out of the multi handle. Resetting it now, not on reuse, drops
    // options left from the finished download. With 64 handles already kept, this one is cleaned
    // up on return.
    void KeepHandle(CurlEasyPtr easy) {
        if (easy && m_vecIdle.size() < IDLE_HANDLES) {
            curl_easy_reset(easy.get());
            m_vecIdle.push_back(std::move(easy));
        }
    }

    // Declared before the handles so that the share outlives every easy handle given it.
    CurlSharePtr m_hShare;
    CurlMultiPtr m_hMulti;
    // Destroyed before the multi handle and the share, as members go in reverse order.
    std::vector<CurlEasyPtr> m_vecIdle;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CPooledDownload>> m_vecInbox;
    bool m_bClosing = false;
    // Declared last so that everything Run touches is constructed before the thread can start.
    std::thread m_clsThread;
};

CDownloadPool::CDownloadPool(long maxHostConnections)
    : m_pImpl(std::make_unique<Impl>(maxHostConnections)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
CDownloadPool::~CDownloadPool() = default;

void CDownloadPool::Start(const char16_t* url, const char16_t* filePath, const UrlFileRules& rules,
                          Done done, Connection connection) {
    if (url == nullptr || filePath == nullptr || filePath[0] == u'\0') {
        // A refusal still goes through a CPooledDownload, with empty address and target, so it is
        // reported on the caller's thread in the same way as other failures. `done` is moved on
        // one path only, since each refusal returns.
        CPooledDownload({}, {}, rules, std::move(done))
            .FinishUnstarted(UrlFileFailure::kParameter, ERROR_INVALID_PARAMETER);
        return;
    }
    std::string address;
    if (const DWORD status = internet_detail::DownloadAddress(url, &address);
        status != ERROR_SUCCESS) {
        CPooledDownload({}, {}, rules, std::move(done))
            .FinishUnstarted(UrlFileFailure::kTransfer, status);
        return;
    }
    std::string target;
    if (!internet_detail::TargetName(filePath, &target)) {
        target.clear();  // refused once the answer's status has passed, as DownloadUrlToFile does
    }
    m_pImpl->Add(std::make_unique<CPooledDownload>(std::move(address), std::move(target), rules,
                                                   std::move(done),
                                                   connection == Connection::kFresh));
}

}  // namespace platform
