// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/picture_harvest.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_keys.h"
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

// What became of a picture, with what was learnt of it for its record.
struct PictureVerdict {
    PictureOutcome outcome = PictureOutcome::kSaved;
    CStringW reason;
    ManifestRecord facts;  // bytes, digest, size, type, hash and match, where judging read them
    std::optional<ReplacedPicture> replaced;  // a smaller near-duplicate this one replaced
    bool archived = false;                    // the archive has its row already
};

// The picture's file relative to the run folder.
CStringW RelativeFile(ENUM_SEARCH_ENGINE engine, const TakenPicture& taken) {
    CStringW relative;
    relative.Format(u"%s/%d_%s", GetEngineProfile(engine).name, taken.number, taken.fileName);
    return relative;
}

// The picture's record as far as it is known before it is judged.
ManifestRecord RecordStart(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, const TakenPicture& taken) {
    ManifestRecord record;
    if (run->PictureSet().NeedsLinkText()) {
        record.keyword = Utf8Of(run->m_strKeyword);
    }
    record.engine = engine;
    record.page = taken.pageNumber;
    record.index = taken.number;
    record.url = taken.linkText;
    return record;
}

// Whether the server of a picture just saved asked that it not be used for AI, where the
// rules respect that.
bool OptedOut(const PictureDownload& download, const PictureSetRules& rules) {
    const std::optional<std::string>& tag = download.report.robotsTag;
    return rules.RespectsOptOut() && tag && OptsOutOfAi(*tag);
}

// Names a whole link's file by its type, once.
void NameOnce(TakenPicture& taken) {
    if (taken.nameByType) {
        (void)NameByPictureType(taken.path, taken.fileName);  // the name as the link left it else
        taken.nameByType = false;
    }
}

// The one place where a picture's file is complete, whole under its name: whatever is to be
// made of a saved picture before it counts (the picture-set rules' judging) happens here.
PictureVerdict JudgeCompletePicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                                    TakenPicture& taken, const PictureDownload& download) {
    PictureVerdict verdict;
    CPictureSet& set = run->PictureSet();
    if (OptedOut(download, set.Rules())) {
        std::error_code ignored;
        std::filesystem::remove(Utf8Of(taken.path), ignored);
        verdict.reason.Format(kOptedOutReason,
                              quillmoth::ShowableText(WideOfUtf8(*download.report.robotsTag)));
        verdict.outcome = PictureOutcome::kOptedOut;
        return verdict;
    }
    NameOnce(taken);
    if (NeedsJudging(set.Rules())) {
        const std::string file = Utf8Of(taken.path);
        ManifestRecord candidate = RecordStart(run, engine, taken);
        candidate.file = Utf8Of(RelativeFile(engine, taken));
        PictureReading reading =
            taken.reading ? std::move(*taken.reading) : ReadSavedPicture(file, set.Rules());
        taken.reading.reset();
        KeepingVerdict kept = KeepReadPicture(file, set.Rules(), set.Dedup(), candidate,
                                              set.Claims(), std::move(reading));
        verdict.outcome = kept.outcome;
        verdict.reason = kept.reason;
        RecordFacts(kept.facts, &verdict.facts);
        verdict.facts.matched = std::move(kept.matched);
        verdict.replaced = std::move(kept.replaced);
        verdict.archived = kept.archived;
    }
    return verdict;
}

// The picture's whole record.
ManifestRecord RecordOf(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, const TakenPicture& taken,
                        const PictureVerdict& verdict) {
    ManifestRecord record = RecordStart(run, engine, taken);
    record.bytes = verdict.facts.bytes;
    record.sha256 = verdict.facts.sha256;
    record.width = verdict.facts.width;
    record.height = verdict.facts.height;
    record.type = verdict.facts.type;
    record.phash = verdict.facts.phash;
    record.matched = verdict.facts.matched;
    record.status = verdict.outcome;
    if (verdict.outcome == PictureOutcome::kSaved) {
        record.file = Utf8Of(RelativeFile(engine, taken));
    } else {
        record.reason = Utf8Of(verdict.reason);
    }
    return record;
}

// The picture's manifest record (and that of a picture it replaced), when the rules keep a
// manifest; false with the reason when it could not be written.
bool RecordPicture(CHarvestRun* run, const ManifestRecord& record, const PictureVerdict& verdict,
                   std::error_code* error) {
    CPictureSet& set = run->PictureSet();
    if (!set.Rules().manifest) {
        return true;
    }
    return set.Record(record, error) &&
           (!verdict.replaced || set.Record(verdict.replaced->record, error));
}

}  // namespace

TakenPicture TakeUpPicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, std::int32_t pageNumber,
                           const PageLink& picture, const CStringW& engineFolder) {
    TakenPicture taken;
    taken.pageNumber = pageNumber;
    if (!run->CrawlGoesOn(engine)) {
        return taken;
    }
    CPictureSet& set = run->PictureSet();
    ++run->m_clsTally[engine].linksFound;
    // A run without picture-set rules never needs the link as UTF-8.
    taken.linkText = set.NeedsLinkText() ? Utf8Of(picture.link) : std::string();
    if (set.SettledBefore(taken.linkText)) {
        taken.step = TakenPicture::Step::kPassedOver;
        return taken;
    }
    const auto stopped = [run, engine] {
        return !run->CrawlGoesOn(engine) || run->m_bAbandonTransfers.load();
    };
    const bool dryRun = set.Rules().dryRun;  // which asks no host for anything
    if (!dryRun && !set.WaitForHost(taken.linkText, stopped)) {
        return taken;
    }
    // The number goes into the file's name and the manifest as a 32-bit number: past the
    // highest one the engine numbers no more pictures rather than wrap to negative ones.
    if (run->m_nPicCount[engine] == std::numeric_limits<std::int32_t>::max()) {
        CStringW line;
        line.Format(kNumbersExhaustedLine, GetEngineProfile(engine).name);
        run->AppendLog(line);
        run->m_clsTally[engine].EndCrawl(CrawlEnd::kNumbers);
        return taken;
    }
    taken.number = ++run->m_nPicCount[engine];
    taken.link = picture.link;
    taken.fileName = picture.fileName;
    taken.nameByType = picture.nameByType;
    taken.path = run->PicturePath(engine, engineFolder, taken.number, taken.fileName);
    const TakenPicture::Step fresh =
        dryRun ? TakenPicture::Step::kList : TakenPicture::Step::kDownload;
    taken.step = set.ClaimLink(taken.linkText) ? fresh : TakenPicture::Step::kDuplicate;
    return taken;
}

bool ReadBeside(CHarvestRun* run, TakenPicture& taken, const PictureDownload& download) {
    const PictureSetRules& rules = run->PictureSet().Rules();
    if (!download.Saved() || !NeedsJudging(rules) || OptedOut(download, rules)) {
        return false;
    }
    NameOnce(taken);
    return true;
}

bool ListPicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, const TakenPicture& taken) {
    CStringW line;
    line.Format(kDryRunLine, WideOfUtf8(std::string(EngineKey(engine))), taken.number, taken.number,
                quillmoth::ShowableText(taken.fileName), quillmoth::ShowableText(taken.link));
    run->AppendLog(line);
    const std::optional<std::int32_t> maxSaved = run->PictureSet().Rules().maxSaved;
    if (maxSaved && taken.number - run->m_nNumberBase[engine] >= *maxSaved) {
        run->m_clsTally[engine].EndCrawl(CrawlEnd::kMax);
    }
    return run->CrawlGoesOn(engine);
}

bool DecidePicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, TakenPicture& taken,
                   const PictureDownload* download) {
    const PictureSetRules& rules = run->PictureSet().Rules();
    PictureVerdict verdict;
    if (download == nullptr) {
        verdict.outcome = PictureOutcome::kDuplicate;
        verdict.reason = kSeenLinkReason;
    } else if (!download->Saved()) {
        verdict.outcome = PictureOutcome::kFailed;
        if (rules.manifest || run->LogsFailureReasons()) {
            verdict.reason = PictureFailureReason(*download);
        }
    } else {
        verdict = JudgeCompletePicture(run, engine, taken, *download);
    }
    // The record comes before the count: a picture whose record cannot be written is removed
    // again and fails, so that the files and the records agree whatever the disk does.
    std::error_code recordError;
    if (download != nullptr) {
        run->m_clsActivity[engine].EndPicture(taken.number);
    }
    ManifestRecord record = RecordOf(run, engine, taken, verdict);
    const bool recorded = RecordPicture(run, record, verdict, &recordError);
    if (!recorded && verdict.outcome == PictureOutcome::kSaved) {
        std::error_code ignored;
        std::filesystem::remove(Utf8Of(taken.path), ignored);
        verdict.outcome = PictureOutcome::kFailed;
        record.status = verdict.outcome;
    }
    std::string archiveError;
    const bool inArchive =
        verdict.archived || run->PictureSet().RecordInArchive(record, &archiveError);
    run->CountPicture(engine, verdict.outcome);
    if (verdict.replaced) {
        run->m_clsTally[verdict.replaced->record.engine].CountReplaced();
    }
    if (rules.pictureLines) {
        CStringW line;
        line.Format(GetEngineProfile(engine).progressLine,
                    quillmoth::ShowableText(run->m_strKeyword), taken.pageNumber, taken.number,
                    OutcomeText(verdict.outcome, taken.link));
        if (verdict.outcome == PictureOutcome::kFailed && run->LogsFailureReasons() &&
            !verdict.reason.IsEmpty()) {
            CStringW why;
            why.Format(kFailureReasonAfterLine, verdict.reason);
            line += why;
        }
        run->AppendLog(line);
    }
    if (!recorded) {
        run->ManifestUnusable(engine, recordError);
    }
    if (!inArchive) {
        CStringW line;
        line.Format(kArchiveUnusableLine, GetEngineProfile(engine).name,
                    quillmoth::ShowableText(WideOfUtf8(rules.archive.value_or(std::string()))),
                    quillmoth::ShowableText(WideOfUtf8(archiveError)));
        run->AppendLog(line);
        run->m_clsTally[engine].EndCrawl(CrawlEnd::kFolder);
    }
    if (verdict.outcome == PictureOutcome::kSaved && rules.maxSaved &&
        run->PictureSet().SavedBeforeBy(engine) + run->m_clsTally[engine].saved.load() >=
            *rules.maxSaved) {
        run->m_clsTally[engine].EndCrawl(CrawlEnd::kMax);
    }
    return run->CrawlGoesOn(engine);
}

}  // namespace quillmoth
