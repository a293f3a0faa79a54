// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/network/picture_download.h"

#include "platform/internet/download_pool.h"
#include "platform/win_error.h"
#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/picture_sets/picture_set.h"
#include "quillmoth/harvest/pictures/picture_type.h"
#include "quillmoth/harvest/waits/retry_policy.h"

namespace quillmoth {

namespace {

platform::UrlFileRules PictureRules(const std::atomic<bool>* abandon) {
    platform::UrlFileRules rules;
    rules.maxBodyBytes = MaxPictureBytes();
    rules.acceptFirstBytes = &IsPictureStart;
    rules.abandon = abandon;
    return rules;
}

}  // namespace

bool DownloadPicture(const CStringW& link, const CStringW& path, const std::atomic<bool>* abandon,
                     PictureDownload* outcome) {
    PictureDownload ignored;
    PictureDownload& told = outcome != nullptr ? *outcome : ignored;
    told.status = platform::DownloadUrlToFile(link.GetString(), path.GetString(),
                                              PictureRules(abandon), &told.report);
    told.attempts = 1;
    return told.Saved();
}

void StartPictureDownload(platform::CDownloadPool& pool, const CStringW& link, const CStringW& path,
                          const std::atomic<bool>* abandon, PictureConnection connection,
                          std::function<void(const PictureDownload&)> done) {
    pool.Start(
        link.GetString(), path.GetString(), PictureRules(abandon),
        [done = std::move(done)](DWORD status, const platform::UrlFileReport& report) {
            PictureDownload download;
            download.status = status;
            download.report = report;
            download.attempts = 1;
            done(download);
        },
        connection == PictureConnection::kFresh ? platform::CDownloadPool::Connection::kFresh
                                                : platform::CDownloadPool::Connection::kKept);
}

PictureDownload DownloadPictureRetrying(const CStringW& link, const CStringW& path,
                                        const std::atomic<bool>* abandon, CPictureSet& set,
                                        const StopTest& stopped) {
    PictureDownload download;
    if (set.Rules().retries <= 0) {
        (void)DownloadPicture(link, path, abandon, &download);
        return download;
    }
    int attempts = 0;
    const std::string linkText = Utf8Of(link);
    (void)AttemptWithRetries(
        set.Rules().retries,
        [&] {
            if (attempts > 0 && !set.WaitForHost(linkText, stopped)) {
                // A stop while waiting for the host: the last failure stands, and is final.
                AttemptOutcome stoppedOutcome;
                stoppedOutcome.error = ERROR_INTERNET_OPERATION_CANCELLED;
                return stoppedOutcome;
            }
            ++attempts;
            (void)DownloadPicture(link, path, abandon, &download);
            AttemptOutcome outcome;
            outcome.succeeded = download.Saved();
            outcome.error = download.status;
            outcome.httpStatus = download.report.httpStatus;
            outcome.retryAfter = download.report.retryAfter;
            return outcome;
        },
        set.Clock(), stopped, set.RetryWaitsPercent());
    download.attempts = attempts;
    return download;
}

CStringW PictureFailureReason(const PictureDownload& download) {
    CStringW reason;
    switch (download.report.failure) {
        case platform::UrlFileFailure::kHttpStatus:
            reason = HttpStatusReason(static_cast<int>(download.report.httpStatus));
            break;
        case platform::UrlFileFailure::kRefusedStart:
            reason = kNotPictureReason;
            break;
        case platform::UrlFileFailure::kErrorPage:
            reason = kErrorPageReason;
            break;
        case platform::UrlFileFailure::kTooLarge:
            reason.Format(kTooLargeReason, MaxPictureBytes() / (1024 * 1024));
            break;
        case platform::UrlFileFailure::kNone:
        case platform::UrlFileFailure::kParameter:
        case platform::UrlFileFailure::kTransfer:
        case platform::UrlFileFailure::kName:
        case platform::UrlFileFailure::kFile:
            reason = SystemReasonText(download.status);
            break;
    }
    if (download.attempts > 1) {
        reason.AppendFormat(kAttemptsReason, download.attempts);
    }
    return reason;
}

}  // namespace quillmoth
