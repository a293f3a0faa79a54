// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_keeping.h"

#include <system_error>

#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"
#include "quillmoth/harvest/pictures/picture_type.h"

namespace quillmoth {

// Decides whether a freshly saved picture stays on disk. ReadSavedPicture gathers only the facts
// the rules ask for; KeepReadPicture then runs its checks in a fixed order, and the first one that
// fails deletes the file through Removed. The judging half dereferences facts such as the digest
// and the header without testing for them, so both halves must be given the same rules. A picture
// that passes the file checks has its facts merged into its record by RecordFacts before the
// claims see it.
bool NeedsJudging(const PictureSetRules& rules) {
    return rules.manifest || rules.dedup || rules.minBytes > 0 || rules.HasMinimumSize() ||
           rules.Decodes() || rules.archive.has_value();
}

void RecordFacts(const PictureFacts& facts, ManifestRecord* record) {
    // Length, width and height are overwritten even when unknown, which empties them in the
    // record; digest, type and hash keep their earlier values when there is nothing to write.
    record->bytes = facts.bytes;
    if (facts.sha256) {
        record->sha256 = Sha256Hex(*facts.sha256);
    }
    record->width = facts.Width();
    record->height = facts.Height();
    // The type comes from the header alone, so a picture that was only decoded adds no type.
    if (facts.header && facts.header->type != PICTURE_NONE) {
        record->type = std::string(PictureTypeName(facts.header->type));
    }
    if (facts.check && facts.check->perceptualHash) {
        record->phash = PerceptualHashHex(*facts.check->perceptualHash);
    }
}

namespace {

// Takes `verdict` by reference, so that the arguments computed from its facts are read before it
// moves.
KeepingVerdict Removed(const std::filesystem::path& file, KeepingVerdict&& verdict,
                       PictureOutcome outcome, CStringW reason) {
    std::error_code ignored;  // a picture that cannot be removed is still not one of the set's
    std::filesystem::remove(file, ignored);
    verdict.outcome = outcome;
    verdict.reason = std::move(reason);
    return std::move(verdict);
}

CStringW TooSmall(std::uint32_t width, std::uint32_t height, const PictureSetRules& rules) {
    CStringW reason;
    reason.Format(kTooSmallSizeReason, width, height, rules.minWidth, rules.minHeight);
    return reason;
}

bool Smaller(std::uint32_t width, std::uint32_t height, const PictureSetRules& rules) {
    // The comparison is strict and each side counts alone: 640x480 passes a least size of 640x480,
    // while 800x50 fails 0x100 by its height. A least value of 0 rejects nothing, as the sizes are
    // unsigned.
    return width < rules.minWidth || height < rules.minHeight;
}

}  // namespace

PictureReading ReadSavedPicture(const std::filesystem::path& file, const PictureSetRules& rules) {
    PictureReading reading;
    PictureFacts& facts = reading.facts;
    // The digest brings the length with it, so the least length needs no separate question to the
    // file system in this branch.
    if (rules.manifest || rules.dedup || rules.archive) {
        const std::optional<FileDigest> digest = DigestFile(file);
        if (!digest) {
            // DigestFile gives no error code of its own, so any failure is reported as an
            // input/output error.
            reading.unreadable = std::make_error_code(std::errc::io_error);
            return reading;
        }
        facts.bytes = digest->bytes;
        facts.sha256 = digest->sha256;
    } else if (rules.minBytes > 0) {
        // Without a rule that needs the digest, the length is taken from the file system and no
        // content is read for it.
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(file, error);
        if (error) {
            reading.unreadable = error;
            return reading;
        }
        facts.bytes = bytes;
    }
    if (rules.manifest || rules.HasMinimumSize() || rules.archive) {
        facts.header = ReadPictureHeaderOfFile(file);
    }
    if (rules.Decodes()) {
        facts.check = CheckPicture(file);
    }
    return reading;
}

KeepingVerdict JudgeSavedPicture(const std::filesystem::path& file, const PictureSetRules& rules,
                                 CRunDedup* dedup) {
    // Without claims the candidate record is never looked at, so an empty one will do.
    return KeepReadPicture(file, rules, dedup, ManifestRecord(), nullptr,
                           ReadSavedPicture(file, rules));
}

KeepingVerdict KeepReadPicture(const std::filesystem::path& file, const PictureSetRules& rules,
                               CRunDedup* dedup, const ManifestRecord& candidate,
                               CPictureClaims* claims, PictureReading reading) {
    KeepingVerdict verdict;
    // This leaves before the facts are moved, so a kFailed verdict from here carries none.
    if (reading.unreadable) {
        return Removed(file, std::move(verdict), PictureOutcome::kFailed,
                       SystemReasonText(*reading.unreadable));
    }
    verdict.facts = std::move(reading.facts);
    // Refers into the verdict, so the facts leave with the result whichever way the function
    // returns.
    const PictureFacts& facts = verdict.facts;
    // The decode check precedes even the least length: a file both broken and too short is
    // reported as kCorrupt under --verify.
    if (rules.verify && !facts.check->decoded) {
        CStringW reason;
        reason.Format(kCorruptReason, WideOfUtf8(facts.check->reason));
        return Removed(file, std::move(verdict), PictureOutcome::kCorrupt, reason);
    }
    if (facts.bytes && *facts.bytes < rules.minBytes) {
        CStringW reason;
        reason.Format(kTooFewBytesReason, *facts.bytes, rules.minBytes);
        return Removed(file, std::move(verdict), PictureOutcome::kTooSmall, reason);
    }
    // A failed decode has returned by now, so the decoded width and height can be relied on.
    if (rules.HasMinimumSize() && rules.verify) {
        // Decoded: the true size of every type.
        if (Smaller(facts.check->width, facts.check->height, rules)) {
            return Removed(file, std::move(verdict), PictureOutcome::kTooSmall,
                           TooSmall(facts.check->width, facts.check->height, rules));
        }
    } else if (rules.HasMinimumSize()) {
        const PictureHeader& header = *facts.header;
        switch (header.status) {
            case PictureHeaderStatus::kRead:
                if (Smaller(header.width, header.height, rules)) {
                    return Removed(file, std::move(verdict), PictureOutcome::kTooSmall,
                                   TooSmall(header.width, header.height, rules));
                }
                break;
            // There is no size to compare, so the picture goes on to the duplicate check and the
            // claims.
            case PictureHeaderStatus::kUnsized:
                break;
            case PictureHeaderStatus::kNotPicture:
            case PictureHeaderStatus::kTruncated:
            case PictureHeaderStatus::kMalformed:
                return Removed(file, std::move(verdict), PictureOutcome::kTooSmall, kNoSizeReason);
            // Here the file could not be read, which says nothing about its size, hence kFailed
            // and not kTooSmall.
            case PictureHeaderStatus::kUnreadable:
                return Removed(file, std::move(verdict), PictureOutcome::kFailed,
                               SystemReasonText(std::make_error_code(std::errc::io_error)));
        }
    }
    // ClaimPicture has a lasting effect, so it stands last in the condition and after the size
    // checks; earlier, a rejected picture would already have claimed its digest.
    if (rules.dedup && dedup != nullptr && !dedup->ClaimPicture(*facts.sha256)) {
        return Removed(file, std::move(verdict), PictureOutcome::kDuplicate, kSameContentReason);
    }
    if (claims != nullptr && claims->Active()) {
        ManifestRecord record = candidate;
        RecordFacts(facts, &record);
        ClaimResult claim = claims->Claim(record, facts);
        // Copied before the outcome is tested, so that a refused picture's verdict still names the
        // file it matched.
        verdict.archived = claim.archived;
        verdict.replaced = std::move(claim.replaced);
        verdict.matched = std::move(claim.matched);
        if (claim.outcome != PictureOutcome::kSaved) {
            return Removed(file, std::move(verdict), claim.outcome, claim.reason);
        }
    }
    return verdict;
}

}  // namespace quillmoth
