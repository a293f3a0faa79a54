#include "quillmoth/harvest/run/picture_harvest.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/network/picture_download.h"
#include "quillmoth/harvest/picture_sets/opt_out.h"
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
        case PictureOutcome::kCorrupt:
            return kOutcomeCorrupt;
        case PictureOutcome::kNearDuplicate:
            return kOutcomeNearDuplicate;
        case PictureOutcome::kOptedOut:
            return kOutcomeOptedOut;
        case PictureOutcome::kFailed:
            break;
    }
    // The link is fetched as the page gave it; only the line shows it made harmless.
    CStringW text;
    text.Format(kOutcomeFailure, quillmoth::ShowableText(link));
    return text;
}

// Whether the server of a picture just saved asked that it not be used for AI, where the
// rules respect that; the file is removed then.
bool OptedOut(const PictureDownload& download, const PictureSetRules& rules, const CStringW& path,
              CStringW* reason) {
    const std::optional<std::string>& tag = download.report.robotsTag;
    if (!rules.RespectsOptOut() || !tag || !OptsOutOfAi(*tag)) {
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove(Utf8Of(path), ignored);
    reason->Format(kOptedOutReason, quillmoth::ShowableText(WideOfUtf8(*tag)));
    return true;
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
    record.engine = engine;
    record.page = pageNumber;
    record.index = number;
    record.url = linkText;
    if (set.NeedsLinkText()) {
        record.keyword = Utf8Of(run->m_strKeyword);
    }
    CStringW relative;
    relative.Format(u"%s/%d_%s", profile.name, number, fileName);
    PictureOutcome outcome = PictureOutcome::kSaved;
    CStringW reason;
    std::optional<ReplacedPicture> replaced;
    bool archived = false;
    if (!set.ClaimLink(linkText)) {
        outcome = PictureOutcome::kDuplicate;
        reason = kSeenLinkReason;
    } else {
        const PictureDownload download =
            DownloadPictureRetrying(picture.link, path, &run->m_bAbandonTransfers, set, stopped);
        if (!download.Saved()) {
            outcome = PictureOutcome::kFailed;
            if (rules.manifest) {
                reason = PictureFailureReason(download);
            }
        } else if (OptedOut(download, rules, path, &reason)) {
            outcome = PictureOutcome::kOptedOut;
        } else {
            if (picture.nameByType && NameByPictureType(path, fileName)) {
                relative.Format(u"%s/%d_%s", profile.name, number, fileName);
            }
            if (NeedsJudging(rules)) {
                ManifestRecord candidate = record;
                candidate.file = Utf8Of(relative);
                KeepingVerdict verdict =
                    JudgeSavedPicture(Utf8Of(path), rules, set.Dedup(), candidate, set.Claims());
                outcome = verdict.outcome;
                reason = verdict.reason;
                RecordFacts(verdict.facts, &record);
                record.matched = verdict.matched;
                replaced = std::move(verdict.replaced);
                archived = verdict.archived;
            }
        }
    }

    // The record comes before the count: a picture whose record cannot be written is removed
    // again and fails, so that the files and the records agree whatever the disk does.
    std::error_code recordError;
    bool recorded = true;
    record.status = outcome;
    if (outcome == PictureOutcome::kSaved) {
        record.file = Utf8Of(relative);
    } else {
        record.reason = Utf8Of(reason);
    }
    if (rules.manifest) {
        recorded = set.Record(record, &recordError);
        if (!recorded && outcome == PictureOutcome::kSaved) {
            std::error_code ignored;
            std::filesystem::remove(Utf8Of(path), ignored);
            outcome = PictureOutcome::kFailed;
        }
        if (recorded && replaced) {
            recorded = set.Record(replaced->record, &recordError);
        }
    }
    std::string archiveError;
    const bool inArchive = archived || set.RecordInArchive(record, &archiveError);

    run->CountPicture(engine, outcome);
    if (replaced) {
        run->m_clsTally[replaced->record.engine].CountReplaced();
    }

    if (rules.pictureLines) {
        CStringW line;
        line.Format(profile.progressLine, quillmoth::ShowableText(run->m_strKeyword), pageNumber,
                    number, OutcomeText(outcome, picture.link));
        run->AppendLog(line);
    }
    if (!recorded) {
        run->ManifestUnusable(engine, recordError);
    }
    if (!inArchive) {
        CStringW line;
        line.Format(kArchiveUnusableLine, profile.name,
                    quillmoth::ShowableText(WideOfUtf8(rules.archive.value_or(std::string()))),
                    quillmoth::ShowableText(WideOfUtf8(archiveError)));
        run->AppendLog(line);
        tally.EndCrawl(CrawlEnd::kFolder);
    }
    if (outcome == PictureOutcome::kSaved && rules.maxSaved &&
        set.SavedBeforeBy(engine) + tally.saved.load() >= *rules.maxSaved) {
        tally.EndCrawl(CrawlEnd::kMax);
    }
    return run->CrawlGoesOn(engine);
}

}  // namespace quillmoth
