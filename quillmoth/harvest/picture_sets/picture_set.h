// SPDX-License-Identifier: MIT
#pragma once
// What the workers of one run share to build a picture set by its rules (picture_set_rules.h):
// the links and pictures the run already has, the pace towards each picture host, the
// manifest, and what an earlier run this one goes on from had saved. Made by StartRun before
// any worker starts; every member may be used from every worker at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/picture_archive/picture_archive.h"
#include "quillmoth/harvest/picture_sets/picture_claims.h"
#include "quillmoth/harvest/picture_sets/picture_readers.h"
#include "quillmoth/harvest/picture_sets/picture_set_rules.h"
#include "quillmoth/harvest/picture_sets/run_dedup.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "quillmoth/harvest/picture_sets/run_resumption.h"
#include "quillmoth/harvest/waits/host_delay_gate.h"
#include "quillmoth/harvest/waits/run_clock.h"

namespace quillmoth {

// The reason of a picture not asked for because the run met its link before (--dedup), as
// manifest.jsonl records it.
inline constexpr const char16_t* kSeenLinkReason = u"链接在本次运行中已出现过";

class CPictureSet {
  public:
    // `resumption`: the earlier run this one goes on from (copied), or null. `clock` outlives
    // the object.
    CPictureSet(const PictureSetRules& rules, const RunResumption* resumption,
                IRunClock& clock = SystemRunClock());

    CPictureSet(const CPictureSet&) = delete;
    CPictureSet& operator=(const CPictureSet&) = delete;

    [[nodiscard]] const PictureSetRules& Rules() const { return m_clsRules; }
    [[nodiscard]] IRunClock& Clock() const { return m_clsClock; }
    // The share of their length that retry waits last (RetryWaitsPercent, read once).
    [[nodiscard]] int RetryWaitsPercent() const { return m_nRetryWaitsPercent; }

    // Opens the manifest of the run folder open as `runFolder` when the rules ask for one, the
    // first time it is called; every later call gives the first one's result. An empty code
    // without a manifest to keep.
    [[nodiscard]] std::error_code OpenManifest(int runFolder);
    // Adds a record to the manifest opened; true without a manifest to keep. False, with the
    // reason in *error, when the record could not be written (or no manifest is open).
    [[nodiscard]] bool Record(const ManifestRecord& record, std::error_code* error);

    // Makes the run's claims (picture_claims.h) once its folder is named: `runFolder` where its
    // files lie, `runFolderName` the same below the save folder (UTF-8); `archive` may be null.
    // The pictures the earlier run kept with a perceptual hash count as the run's own. Before
    // any worker starts.
    void PrepareClaims(std::shared_ptr<CPictureArchive> archive, std::filesystem::path runFolder,
                       std::string runFolderName);
    // The claims; null before PrepareClaims.
    [[nodiscard]] CPictureClaims* Claims() { return m_pClaims.get(); }
    // Adds the row of a decided picture to the archive (true without one); false with SQLite's
    // reason in *error.
    [[nodiscard]] bool RecordInArchive(const ManifestRecord& record, std::string* error);

    // Whether any rule needs a picture's link as UTF-8 text (the calls below take it so).
    [[nodiscard]] bool NeedsLinkText() const { return m_bNeedsLinkText; }

    // Whether the earlier run settled `link`: saved it, or found it a duplicate or too small
    // (compared as link_identity.h normalises links). A link that failed is not settled.
    [[nodiscard]] bool SettledBefore(std::string_view link) const;
    // How many pictures the earlier run's `engine` saved (0 without an earlier run).
    [[nodiscard]] std::int32_t SavedBeforeBy(ENUM_SEARCH_ENGINE engine) const {
        return m_nSavedBefore[engine];
    }

    // Whether `link` is to be downloaded: true, unless the rules ask for no duplicates and the
    // run has met the link before (at any engine, whatever became of it), or the archive holds
    // a picture saved from it.
    [[nodiscard]] bool ClaimLink(std::string_view link);
    // The run's pictures by content, for JudgeSavedPicture.
    [[nodiscard]] CRunDedup* Dedup() { return m_clsRules.dedup ? &m_clsDedup : nullptr; }

    // Waits for the turn of a request for `link` at its host (CHostDelayGate); true at once
    // without a delay. False when `stopped` ended the wait.
    [[nodiscard]] bool WaitForHost(std::string_view link, const StopTest& stopped);

    // The run's readers of saved pictures (picture_readers.h), started the first time they are
    // asked for, so that a run that reads none starts no thread for them.
    [[nodiscard]] CPictureReaders& Readers();

  private:
    const PictureSetRules m_clsRules;
    IRunClock& m_clsClock;
    const int m_nRetryWaitsPercent;
    bool m_bNeedsLinkText = false;
    bool m_bAnySettledBefore = false;
    CRunDedup m_clsDedup;
    CSeenSet m_clsSettledBefore;
    std::int32_t m_nSavedBefore[SEARCH_ENGINE_COUNT] = {};
    CHostDelayGate m_clsHostGate;
    std::mutex m_manifestMutex;  // the opening of the manifest
    bool m_bManifestTried = false;
    std::error_code m_clsManifestError;
    std::unique_ptr<CManifestWriter> m_pManifest;
    std::unique_ptr<CPictureClaims> m_pClaims;
    std::vector<ManifestRecord> m_vecKeptBefore;  // the earlier run's, until PrepareClaims
    std::once_flag m_clsReadersMade;
    // Last, so that its threads have ended before anything they read goes.
    std::unique_ptr<CPictureReaders> m_pReaders;
};

}  // namespace quillmoth
