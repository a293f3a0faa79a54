// SPDX-License-Identifier: MIT
#pragma once
// The download of one picture of a harvest: DownloadUrlFile's download (the same agent, the same
// refusal of error statuses and error pages, the same publishing of a complete file only) with
// the harvest's own rules on top: only a body that begins like a picture is kept, a picture
// longer than the harvest's limit is given up, and the run can abandon it. A run that builds a
// picture set may ask again for a picture that failed in a way that passes.

#include <atomic>
#include <functional>

#include "platform/cstring.h"
#include "platform/internet/url_file_download.h"
#include "platform/win_error.h"
#include "platform/win_types.h"
#include "quillmoth/harvest/waits/run_clock.h"

namespace platform {
class CDownloadPool;
}  // namespace platform

namespace quillmoth {

class CPictureSet;

// What the download of a picture came to.
struct PictureDownload {
    DWORD status = ERROR_SUCCESS;    // DownloadUrlToFile's status of the last attempt
    platform::UrlFileReport report;  // and its report
    int attempts = 0;

    [[nodiscard]] bool Saved() const { return status == ERROR_SUCCESS; }
};

// Downloads `link` into `path` (its folder must exist). True when the body was kept: the final
// status was 2xx, its first bytes are a picture's (picture_type.h), it was no error page, no
// longer than MaxPictureBytes() (harvest_settings.h), and read to its end. On false nothing is
// left at `path`. While `*abandon` reads true (null: never) the download fails at once.
// `outcome`, when given, says how it went.
[[nodiscard]] bool DownloadPicture(const CStringW& link, const CStringW& path,
                                   const std::atomic<bool>* abandon,
                                   PictureDownload* outcome = nullptr);

// Whether a picture's download keeps its connection for the next (kKept), or has one of its own
// as DownloadUrlFile does (kFresh).
enum class PictureConnection { kKept, kFresh };

// DownloadPicture's one attempt started in `pool`; `done` is told what it came to (attempts 1)
// on the pool's thread, once, after the file is in place or gone.
void StartPictureDownload(platform::CDownloadPool& pool, const CStringW& link, const CStringW& path,
                          const std::atomic<bool>* abandon, PictureConnection connection,
                          std::function<void(const PictureDownload&)> done);

// DownloadPicture, and again after a failure that passes (retry_policy.h) as often as the
// set's rules allow, waiting the back-off on the set's clock, and before every attempt after
// the first the host's turn (CPictureSet::WaitForHost). `stopped` ends a wait: the download
// then ends with its last failure.
[[nodiscard]] PictureDownload DownloadPictureRetrying(const CStringW& link, const CStringW& path,
                                                      const std::atomic<bool>* abandon,
                                                      CPictureSet& set, const StopTest& stopped);

// Why a picture that failed is not kept, as manifest.jsonl records it: "HTTP 状态 <status>",
// kNotPictureReason, kErrorPageReason, kTooLargeReason with the limit in MiB, or the system's
// text of the error; kAttemptsReason follows when it was asked for more than once.
[[nodiscard]] CStringW PictureFailureReason(const PictureDownload& download);

inline constexpr const char16_t* kNotPictureReason = u"返回的不是图片";
inline constexpr const char16_t* kErrorPageReason = u"返回的是服务器错误页";
inline constexpr const char16_t* kTooLargeReason = u"图片超过 %llu MiB";
inline constexpr const char16_t* kAttemptsReason = u"（共请求 %d 次）";

}  // namespace quillmoth
