#include "quillmoth/harvest/run/picture_harvest.h"

#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/network/picture_download.h"
#include "quillmoth/harvest/picture_sets/picture_keeping.h"
#include "quillmoth/harvest/picture_sets/picture_set.h"
#include "quillmoth/harvest/pictures/picture_file_name.h"

namespace quillmoth {
namespace {

// The outcome of a picture as its progress line ends.
CStringW OutcomeText(PictureOutcome outcome, const CStringW& link) {
    switch (outcome) {
        case PictureOutcome::kSaved:
            return kOutcomeSuccess;
        case PictureOutcome::kDuplicate:
            return kOutcomeDuplicate;
        case PictureOutcome::kTooSmall:
            return kOutcomeTooSmall;
        case PictureOutcome::kFailed:
            break;
    }
    // The link is fetched as the page gave it; only the line shows it made harmless.
    CStringW text;
    text.Format(kOutcomeFailure, quillmoth::ShowableText(link));
    return text;
}

void AddFacts(const PictureFacts& facts, ManifestRecord* record) {
    record->bytes = facts.bytes;
    if (facts.sha256) {
        record->sha256 = Sha256Hex(*facts.sha256);
    }
    if (facts.header) {
        if (facts.header->status == PictureHeaderStatus::kRead) {
            record->width = facts.header->width;
            record->height = facts.header->height;
        }
        if (facts.header->type != PICTURE_NONE) {
            record->type = std::string(PictureTypeName(facts.header->type));
        }
    }
}

}  // namespace

bool HarvestPicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, std::int32_t pageNumber,
                    const PageLink& picture, const CStringW& engineFolder) {
    if (!run->CrawlGoesOn(engine)) {
        return false;
    }
    const EngineProfile& profile = GetEngineProfile(engine);
    CPictureSet& set = run->PictureSet();
    const PictureSetRules& rules = set.Rules();
    EngineTally& tally = run->m_clsTally[engine];
    ++tally.linksFound;
    // A run without picture-set rules never needs the link as UTF-8.
    const std::string linkText = set.NeedsLinkText() ? Utf8Of(picture.link) : std::string();
    if (set.SettledBefore(linkText)) {
        return true;
    }
    const auto stopped = [run, engine] {
        return !run->CrawlGoesOn(engine) || run->m_bAbandonTransfers.load();
    };
    if (!set.WaitForHost(linkText, stopped)) {
        return false;
    }
    // The number goes into the file's name and the manifest as a 32-bit number: past the
    // highest one the engine numbers no more pictures rather than wrap to negative ones.
    if (run->m_nPicCount[engine] == std::numeric_limits<std::int32_t>::max()) {
        CStringW line;
        line.Format(kNumbersExhaustedLine, profile.name);
        run->AppendLog(line);
        tally.EndCrawl(CrawlEnd::kNumbers);
        return false;
    }
    const std::int32_t number = ++run->m_nPicCount[engine];
    CStringW fileName = picture.fileName;
    CStringW path = run->PicturePath(engine, engineFolder, number, fileName);

    ManifestRecord record;
    PictureOutcome outcome = PictureOutcome::kSaved;
    CStringW reason;
    if (!set.ClaimLink(linkText)) {
        outcome = PictureOutcome::kDuplicate;
        reason = kSeenLinkReason;
    } else {
        CEngineActivity& activity = run->m_clsActivity[engine];
        activity.BeginPicture(number, picture.link);
        const PictureDownload download =
            DownloadPictureRetrying(picture.link, path, &run->m_bAbandonTransfers, set, stopped);
        activity.EndPicture(number);
        if (!download.Saved()) {
            outcome = PictureOutcome::kFailed;
            if (rules.manifest || run->LogsFailureReasons()) {
                reason = PictureFailureReason(download);
            }
        } else {
            if (picture.nameByType) {
                (void)NameByPictureType(path, fileName);  // the name as the link left it else
            }
            if (NeedsJudging(rules)) {
                const KeepingVerdict verdict = JudgeSavedPicture(Utf8Of(path), rules, set.Dedup());
                outcome = verdict.outcome;
                reason = verdict.reason;
                AddFacts(verdict.facts, &record);
            }
        }
    }

    // The record comes before the count: a picture whose record cannot be written is removed
    // again and fails, so that the files and the records agree whatever the disk does.
    std::error_code recordError;
    bool recorded = true;
    if (rules.manifest) {
        record.engine = engine;
        record.page = pageNumber;
        record.index = number;
        record.url = linkText;
        record.status = outcome;
        if (outcome == PictureOutcome::kSaved) {
            CStringW relative;
            relative.Format(u"%s/%d_%s", profile.name, number, fileName);
            record.file = Utf8Of(relative);
        } else {
            record.reason = Utf8Of(reason);
        }
        recorded = set.Record(record, &recordError);
        if (!recorded && outcome == PictureOutcome::kSaved) {
            std::error_code ignored;
            std::filesystem::remove(Utf8Of(path), ignored);
            outcome = PictureOutcome::kFailed;
        }
    }

    run->CountPicture(engine, outcome);

    if (rules.pictureLines) {
        CStringW line;
        line.Format(profile.progressLine, quillmoth::ShowableText(run->m_strKeyword), pageNumber,
                    number, OutcomeText(outcome, picture.link));
        if (outcome == PictureOutcome::kFailed && run->LogsFailureReasons() && !reason.IsEmpty()) {
            CStringW why;
            why.Format(kFailureReasonAfterLine, reason);
            line += why;
        }
        run->AppendLog(line);
    }
    if (!recorded) {
        run->ManifestUnusable(engine, recordError);
    }
    if (outcome == PictureOutcome::kSaved && rules.maxSaved &&
        set.SavedBeforeBy(engine) + tally.saved.load() >= *rules.maxSaved) {
        tally.EndCrawl(CrawlEnd::kMax);
    }
    return run->CrawlGoesOn(engine);
}

}  // namespace quillmoth
