#include "quillmoth/harvest/picture_sets/picture_keeping.h"

#include <system_error>

#include "quillmoth/harvest/common/system_reason.h"

namespace quillmoth {

bool NeedsJudging(const PictureSetRules& rules) {
    return rules.manifest || rules.dedup || rules.minBytes > 0 || rules.HasMinimumSize();
}

namespace {

KeepingVerdict Removed(const std::filesystem::path& file, KeepingVerdict verdict,
                       PictureOutcome outcome, CStringW reason) {
    std::error_code ignored;  // a picture that cannot be removed is still not one of the set's
    std::filesystem::remove(file, ignored);
    verdict.outcome = outcome;
    verdict.reason = std::move(reason);
    return verdict;
}

}  // namespace

KeepingVerdict JudgeSavedPicture(const std::filesystem::path& file, const PictureSetRules& rules,
                                 CRunDedup* dedup) {
    KeepingVerdict verdict;
    PictureFacts& facts = verdict.facts;
    if (rules.manifest || rules.dedup) {
        const std::optional<FileDigest> digest = DigestFile(file);
        if (!digest) {
            return Removed(file, std::move(verdict), PictureOutcome::kFailed,
                           SystemReasonText(std::make_error_code(std::errc::io_error)));
        }
        facts.bytes = digest->bytes;
        facts.sha256 = digest->sha256;
    } else if (rules.minBytes > 0) {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(file, error);
        if (error) {
            return Removed(file, std::move(verdict), PictureOutcome::kFailed,
                           SystemReasonText(error));
        }
        facts.bytes = bytes;
    }
    if (rules.manifest || rules.HasMinimumSize()) {
        facts.header = ReadPictureHeaderOfFile(file);
    }
    if (facts.bytes && *facts.bytes < rules.minBytes) {
        CStringW reason;
        reason.Format(kTooFewBytesReason, *facts.bytes, rules.minBytes);
        return Removed(file, std::move(verdict), PictureOutcome::kTooSmall, reason);
    }
    if (rules.HasMinimumSize()) {
        const PictureHeader& header = *facts.header;
        switch (header.status) {
            case PictureHeaderStatus::kRead:
                if (header.width < rules.minWidth || header.height < rules.minHeight) {
                    CStringW reason;
                    reason.Format(kTooSmallSizeReason, header.width, header.height, rules.minWidth,
                                  rules.minHeight);
                    return Removed(file, std::move(verdict), PictureOutcome::kTooSmall, reason);
                }
                break;
            case PictureHeaderStatus::kUnsized:
                break;
            case PictureHeaderStatus::kNotPicture:
            case PictureHeaderStatus::kTruncated:
            case PictureHeaderStatus::kMalformed:
                return Removed(file, std::move(verdict), PictureOutcome::kTooSmall, kNoSizeReason);
            case PictureHeaderStatus::kUnreadable:
                return Removed(file, std::move(verdict), PictureOutcome::kFailed,
                               SystemReasonText(std::make_error_code(std::errc::io_error)));
        }
    }
    if (rules.dedup && dedup != nullptr && !dedup->ClaimPicture(*facts.sha256)) {
        return Removed(file, std::move(verdict), PictureOutcome::kDuplicate, kSameContentReason);
    }
    return verdict;
}

}  // namespace quillmoth
