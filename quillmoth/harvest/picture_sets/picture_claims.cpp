// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_claims.h"

#include <system_error>

#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_keys.h"
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"
#include "quillmoth/harvest/picture_sets/link_identity.h"

namespace quillmoth {
namespace {

// Decides whether a saved picture may stay, given the pictures this run has kept and those in the
// archive. Claim holds the mutex throughout: it asks the archive by digest and by perceptual hash,
// then the run's own index through ClaimInRun, and only after a favourable decision removes a
// replaced file and updates the index. The index and the map of kept pictures share their ids and
// must change together. Manifest paths start at the run folder and archive paths at the save
// folder; UpToSaveFolder and SaveFolderPath convert between them.
CStringW Formatted(const char16_t* form, const std::string& file) {
    CStringW text;
    text.Format(form, static_cast<const char16_t*>(WideOfUtf8(file)));
    return text;
}

// "../" once for every folder of `runFolderName`: from the run folder up to the save folder.
std::string UpToSaveFolder(const std::string& runFolderName) {
    // The run "a/b_1" lies two folders deep and gives "../../".
    std::string up;
    for (const auto& part : std::filesystem::path(runFolderName)) {
        if (!part.empty()) {
            up += "../";
        }
    }
    return up;
}

}  // namespace

CPictureClaims::CPictureClaims(const PictureSetRules& rules,
                               std::shared_ptr<CPictureArchive> archive,
                               std::filesystem::path runFolder, std::string runFolderName)
    : m_clsRules(rules),
      m_pArchive(std::move(archive)),
      m_clsRunFolder(std::move(runFolder)),
      m_strRunFolderName(std::move(runFolderName)),
      m_strRunKey(NewArchiveRunKey()) {}

bool CPictureClaims::Active() const {
    return m_pArchive != nullptr || m_clsRules.nearDistance.has_value();
}

const std::filesystem::path* CPictureClaims::ArchivePath() const {
    return m_pArchive != nullptr ? &m_pArchive->Path() : nullptr;
}

bool CPictureClaims::ArchiveHasLink(std::string_view link) {
    // Normalised in the same way as the linkKey that ArchiveRowOf stores, or the look-up would
    // miss.
    return m_pArchive != nullptr && m_pArchive->HasSavedLink(NormaliseLink(link));
}

// For the run "a/b_1", "sogou/1.jpg" becomes "a/b_1/sogou/1.jpg", and "../../c_2/1.jpg" becomes
// "c_2/1.jpg".
std::string CPictureClaims::SaveFolderPath(const std::string& runRelative) const {
    const std::string up = UpToSaveFolder(m_strRunFolderName);
    if (runRelative.compare(0, up.size(), up) == 0) {
        return runRelative.substr(up.size());
    }
    return m_strRunFolderName + "/" + runRelative;
}

ArchiveRecord CPictureClaims::ArchiveRowOf(const ManifestRecord& record) const {
    ArchiveRecord row;
    row.run = m_strRunKey;
    row.keyword = record.keyword;
    row.engine = std::string(EngineKey(record.engine));
    row.index = record.index;
    row.url = record.url;
    row.linkKey = NormaliseLink(record.url);
    if (record.file) {
        row.file = SaveFolderPath(*record.file);
    }
    row.status = std::string(PictureOutcomeName(record.status));
    row.reason = record.reason;
    row.sha256 = record.sha256;
    if (record.phash) {
        row.perceptualHash = ParsePerceptualHash(*record.phash);
    }
    row.width = record.width;
    row.height = record.height;
    row.bytes = record.bytes;
    if (record.matched) {
        row.matched = SaveFolderPath(*record.matched);
    }
    return row;
}

// Only reports a decision and leaves the index, the map and the disk alone; Claim carries it out.
// The rules must have a near distance. *from is set only when the candidate is to replace a kept
// picture.
ClaimResult CPictureClaims::ClaimInRun(const ManifestRecord& candidate, std::uint64_t hash,
                                       std::uint64_t pixels, std::optional<std::uint32_t>* from) {
    ClaimResult result;
    const auto match = m_clsIndex.Nearest(hash, *m_clsRules.nearDistance);
    if (!match) {
        return result;
    }
    const Kept& kept = m_mapKept.at(match->id);
    const std::string keptFile = kept.record.file.value_or(std::string());
    // A tie goes to the picture already kept: of two with 480000 pixels, the newcomer is dropped.
    if (kept.pixels >= pixels) {
        result.outcome = PictureOutcome::kNearDuplicate;
        result.reason.Format(kNearDuplicateReason,
                             static_cast<const char16_t*>(WideOfUtf8(keptFile)), match->distance);
        result.matched = keptFile;
        return result;
    }
    ReplacedPicture replaced;
    replaced.record = kept.record;
    // The record loses its file, since Claim will remove it, and names the candidate as its match
    // instead.
    replaced.record.file.reset();
    replaced.record.status = PictureOutcome::kNearDuplicate;
    replaced.record.reason =
        Utf8Of(Formatted(kReplacedReason, candidate.file.value_or(std::string())));
    replaced.record.matched = candidate.file;
    result.replaced = std::move(replaced);
    *from = match->id;
    return result;
}

void CPictureClaims::RememberKept(const ManifestRecord& record) {
    const std::optional<std::uint64_t> hash =
        record.phash ? ParsePerceptualHash(*record.phash) : std::nullopt;
    // Without a hash the picture cannot be compared, and without a file there is nothing to keep
    // or replace.
    if (!m_clsRules.nearDistance || !hash || !record.file) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Widened before multiplying so that the product is 64 bits. An unknown size counts as 0
    // pixels, so a near-duplicate of known size replaces the picture.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(record.width.value_or(0)) * record.height.value_or(0);
    const std::uint32_t id = m_nNextId++;
    // No archive row is known for a picture of an earlier run, so replacing it marks nothing in
    // the archive.
    m_mapKept[id] = Kept{record, pixels, std::nullopt};
    m_clsIndex.Add(id, *hash);
}

ClaimResult CPictureClaims::Claim(const ManifestRecord& candidate, const PictureFacts& facts) {
    ClaimResult result;
    if (!Active()) {
        return result;
    }
    // Held from the look-ups to the index update; otherwise two workers could each find no match
    // and both keep the same picture.
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::optional<std::uint64_t> hash =
        facts.check ? facts.check->perceptualHash : std::nullopt;
    const std::uint64_t pixels = facts.check ? facts.check->Pixels() : 0;
    const std::string up = UpToSaveFolder(m_strRunFolderName);
    std::optional<std::uint32_t> replacedId;
    std::optional<std::int64_t> row;
    // Returns true when the picture stays. Files, index and map are left alone here, as the
    // transaction around it can still fail.
    const auto decide = [&] {
        // The exact digest is asked first, so identical content is reported as a duplicate rather
        // than a near-duplicate.
        if (m_pArchive != nullptr && m_clsRules.dedup && candidate.sha256) {
            if (const auto same = m_pArchive->SavedWithSha256(*candidate.sha256, m_strRunKey)) {
                result.outcome = PictureOutcome::kDuplicate;
                result.matched = up + same->file.value_or(std::string());
                result.reason = Formatted(kArchivedContentReason, *result.matched);
                return false;
            }
        }
        // Comes before the run's own check: a picture near an archived one is dropped whatever its
        // size, and replaces nothing in this run.
        if (m_pArchive != nullptr && m_clsRules.nearDistance && hash) {
            if (const auto near =
                    m_pArchive->NearestSaved(*hash, *m_clsRules.nearDistance, m_strRunKey)) {
                result.outcome = PictureOutcome::kNearDuplicate;
                result.matched = up + near->file.value_or(std::string());
                result.reason.Format(kNearDuplicateReason,
                                     static_cast<const char16_t*>(WideOfUtf8(*result.matched)),
                                     near->distance);
                return false;
            }
        }
        if (m_clsRules.nearDistance && hash) {
            // Overwrites the whole result; an outcome of kSaved may still carry a replaced
            // picture.
            result = ClaimInRun(candidate, *hash, pixels, &replacedId);
            if (result.outcome != PictureOutcome::kSaved) {
                return false;
            }
        }
        if (m_pArchive == nullptr) {
            return true;
        }
        ManifestRecord kept = candidate;
        kept.status = PictureOutcome::kSaved;
        // A failed Add does not reject the picture: archived stays false, which tells the caller
        // that the row is still to be added through Archive.
        row = m_pArchive->Add(ArchiveRowOf(kept));
        result.archived = row.has_value();
        if (replacedId) {
            const Kept& old = m_mapKept.at(*replacedId);
            // Empty for a picture from RememberKept, or when its own Add failed.
            if (old.archiveRow) {
                (void)m_pArchive->MarkReplaced(*old.archiveRow,
                                               SaveFolderPath(candidate.file.value_or("")),
                                               *result.replaced->record.reason);
            }
        }
        return true;
    };
    const bool kept = m_pArchive != nullptr ? m_pArchive->InTransaction(decide) : decide();
    if (!kept) {
        // False together with kSaved means that no rule refused the picture. The replacement is
        // withdrawn, as the old file has not been touched yet.
        if (result.outcome == PictureOutcome::kSaved) {
            // The archive could not be written; the picture stays, and its record tries again.
            result.archived = false;
            result.replaced.reset();
        }
        return result;
    }
    // Runs only after the transaction has succeeded, so a failed one cannot cost the older picture
    // its file. `old` refers into the map, so the erase has to come last.
    if (replacedId) {
        const Kept& old = m_mapKept.at(*replacedId);
        std::error_code ignored;  // a file that cannot be removed is still no longer the set's
        std::filesystem::remove(m_clsRunFolder / old.record.file.value_or(std::string()), ignored);
        m_clsIndex.Remove(*replacedId);
        m_mapKept.erase(*replacedId);
    }
    // A picture without a hash stays but is not indexed, so later pictures are not compared with
    // it.
    if (hash) {
        const std::uint32_t id = m_nNextId++;
        ManifestRecord record = candidate;
        record.status = PictureOutcome::kSaved;
        // Keeps the archive row so that a later, larger picture can mark it as replaced.
        m_mapKept[id] = Kept{std::move(record), pixels, row};
        m_clsIndex.Add(id, *hash);
    }
    return result;
}

bool CPictureClaims::Archive(const ManifestRecord& record, std::string* error) {
    if (m_pArchive == nullptr) {
        return true;
    }
    return m_pArchive->Add(ArchiveRowOf(record), error).has_value();
}

}  // namespace quillmoth
