// SPDX-License-Identifier: MIT
#pragma once
// One download of the download pool (download_pool.h): its easy handle's options, the judging of
// its answer and body as DownloadUrlToFile judges them, its file, and its watch on silence and
// speed. Used on the pool's thread only.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/internet/download_pool.h"
#include "platform/internet/low_speed_watch.h"
#include "platform/published_file.h"

namespace platform::internet_detail {

class CPooledDownload {
  public:
    using Clock = std::chrono::steady_clock;

    // `address` as DownloadAddress gives it; `target` the file's UTF-8 name, empty when the path
    // cannot be carried through the ANSI code page (refused once the answer's status passed).
    // `freshConnection`: a connection of its own, closed at the end.
    CPooledDownload(std::string address, std::string target, const UrlFileRules& rules,
                    CDownloadPool::Done done, bool freshConnection = false);
    CPooledDownload(const CPooledDownload&) = delete;
    CPooledDownload& operator=(const CPooledDownload&) = delete;

    // Sets `easy` (fresh or reset) up for this download, with `share` (may be null) for its
    // name lookups and TLS sessions. False when libcurl refuses the address.
    [[nodiscard]] bool SetUp(CURL* easy, CURLSH* share);

    // Whether the transfer is to be given up now: abandoned by the rules' flag, silent for the
    // stall limit after its first byte, or slower than the low-speed limit over its window. The
    // failure is noted; Finish reports it.
    [[nodiscard]] bool GiveUpNow(Clock::time_point now);

    // Ends the download with libcurl's result `code` for `easy` (already out of the multi
    // handle): the rest of the body judged and written, the file put in place, and the Done
    // called. Once.
    void Finish(CURLcode code, CURL* easy);

    // Ends a download that never ran (refused before it started, or given up with the pool).
    void FinishUnstarted(UrlFileFailure failure, DWORD status);

  private:
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    // The answer's status and the file, before the first body byte is kept. False on a failure.
    bool BeginBody(CURL* easy);
    // Judges and writes the staged whole chunks (all of them, the last one short, at the end).
    bool DrainChunks(bool atEnd);
    bool Fail(UrlFileFailure failure, DWORD status);
    void Report(DWORD status);

    std::string m_strAddress;
    std::string m_strTarget;
    UrlFileRules m_clsRules;
    CDownloadPool::Done m_fnDone;
    UrlFileReport m_clsReport;
    CURL* m_hEasy = nullptr;
    bool m_bFreshConnection = false;

    bool m_bFailed = false;
    DWORD m_nStatus = 0;
    bool m_bReported = false;

    // The final answer's head, as it arrives.
    bool m_bHeadersDone = false;
    bool m_bHasLocation = false;
    bool m_bOversizedHeaders = false;
    long m_nHeadStatus = 0;
    std::size_t m_nHeaderBytes = 0;
    std::optional<std::string> m_strRetryAfter;
    std::optional<std::string> m_strRobotsTag;  // the final response's first X-Robots-Tag

    // The body: the file once it began, the bytes not yet judged (less than a few chunks).
    bool m_bBodyBegun = false;
    bool m_bFirstJudged = false;
    std::optional<CPublishedFile> m_clsFile;
    std::string m_strStaged;

    // The watch on silence and speed, from the first byte on.
    bool m_bAnyBytes = false;
    Clock::time_point m_clsLastProgress;
    std::uint64_t m_nBytesReceived = 0;
    Clock::time_point m_clsFirstByte;
    CLowSpeedWatch m_clsSpeedWatch;  // on the clock of the time since the first byte
    long m_nStallSeconds = 30;
};

}  // namespace platform::internet_detail
