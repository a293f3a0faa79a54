// SPDX-License-Identifier: MIT
#pragma once
// The pictures a run has kept as the near-duplicate check (--near-dedup) and the archive
// (--archive) know them: the last claims a saved picture makes before it stays. Made by
// CPictureSet; every member may be used from every worker at once.
//
// Of two near-duplicates of one run the larger in pixels stays: a larger one that arrives
// later takes the place of the one kept (whose file is removed and whose record says so), a
// smaller or equal one is removed. A picture near one that the archive holds from another run
// (another keyword, an earlier run, another process) is removed: the files of other runs are
// never touched. With an archive, the look-up and the row of a picture kept are one write
// transaction, so that two processes never both keep one picture.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/cstring.h"
#include "quillmoth/harvest/picture_archive/picture_archive.h"
#include "quillmoth/harvest/picture_quality/near_duplicate_index.h"
#include "quillmoth/harvest/picture_sets/picture_facts.h"
#include "quillmoth/harvest/picture_sets/picture_set_rules.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"

namespace quillmoth {

inline constexpr const char16_t* kNearDuplicateReason = u"与 %s 近似（相差 %d 位）";
inline constexpr const char16_t* kReplacedReason = u"被更大的近似图片 %s 取代";
inline constexpr const char16_t* kArchivedContentReason = u"内容与档案中已保存的图片相同：%s";

// A picture kept before that a larger near-duplicate replaced: its file is gone, and its new
// record is to be added.
struct ReplacedPicture {
    ManifestRecord record;
};

struct ClaimResult {
    PictureOutcome outcome = PictureOutcome::kSaved;  // or kDuplicate, kNearDuplicate
    CStringW reason;
    std::optional<std::string> matched;  // relative to the run folder
    std::optional<ReplacedPicture> replaced;
    bool archived = false;  // the archive has the picture's row already
};

class CPictureClaims {
  public:
    // `runFolder`: where the run's files lie; `runFolderName`: the same below the save folder
    // (UTF-8), which the archive's paths begin with. `archive` may be null.
    CPictureClaims(const PictureSetRules& rules, std::shared_ptr<CPictureArchive> archive,
                   std::filesystem::path runFolder, std::string runFolderName);

    CPictureClaims(const CPictureClaims&) = delete;
    CPictureClaims& operator=(const CPictureClaims&) = delete;

    // Whether any claim is to be made at all (a near-duplicate check or an archive).
    [[nodiscard]] bool Active() const;

    // Counts `record`, a picture that the earlier run this one goes on from kept (with its
    // perceptual hash, file and size), as one of the run's own: a near-duplicate of it is
    // removed, or replaces it when larger. Before any worker starts.
    void RememberKept(const ManifestRecord& record);

    // Whether the archive has saved a picture of this link (false without an archive).
    [[nodiscard]] bool ArchiveHasLink(std::string_view link);

    // The claims of the picture `candidate` (keyword, engine, page, index, url, file relative
    // to the run folder, and what its record knows of the body) with `facts`, which passed
    // every other rule. With --dedup the archive's digests count, with --near-dedup the run's
    // and the archive's hashes.
    [[nodiscard]] ClaimResult Claim(const ManifestRecord& candidate, const PictureFacts& facts);

    // Adds the row of a decided picture that Claim did not (true without an archive); false
    // with SQLite's reason in *error.
    [[nodiscard]] bool Archive(const ManifestRecord& record, std::string* error);

    [[nodiscard]] const std::filesystem::path* ArchivePath() const;

  private:
    struct Kept {
        ManifestRecord record;
        std::uint64_t pixels = 0;
        std::optional<std::int64_t> archiveRow;
    };

    [[nodiscard]] ArchiveRecord ArchiveRowOf(const ManifestRecord& record) const;
    [[nodiscard]] std::string SaveFolderPath(const std::string& runRelative) const;
    // Under m_mutex: the run's own near-duplicate decision for `candidate`.
    [[nodiscard]] ClaimResult ClaimInRun(const ManifestRecord& candidate, std::uint64_t hash,
                                         std::uint64_t pixels, std::optional<std::uint32_t>* from);

    const PictureSetRules m_clsRules;
    const std::shared_ptr<CPictureArchive> m_pArchive;
    const std::filesystem::path m_clsRunFolder;
    const std::string m_strRunFolderName;
    const std::string m_strRunKey;
    std::mutex m_mutex;
    CNearDuplicateIndex m_clsIndex;
    std::unordered_map<std::uint32_t, Kept> m_mapKept;
    std::uint32_t m_nNextId = 0;
};

}  // namespace quillmoth
