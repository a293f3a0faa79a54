// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_set.h"

#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/picture_sets/link_identity.h"

namespace quillmoth {

// Holds the state that a run's pictures share: links settled earlier, claimed content, the
// manifest, the claims, the host gate and the readers. The constructor seeds it from an earlier
// run's resumption, if there is one. With a manifest wanted, OpenManifest must come before Record;
// PrepareClaims sets its pointer without a lock, so it must be finished before other threads call
// ClaimLink or RecordInArchive. Record, ClaimLink and WaitForHost return true at once when their
// rule is off.
CPictureSet::CPictureSet(const PictureSetRules& rules, const RunResumption* resumption,
                         IRunClock& clock)
    : m_clsRules(rules),
      m_clsClock(clock),
      m_nRetryWaitsPercent(quillmoth::RetryWaitsPercent()),
      m_clsHostGate(rules.hostDelay, clock) {
    if (resumption != nullptr) {
        for (const std::vector<std::string>* links :
             {&resumption->earlier.savedUrls, &resumption->earlier.passedOverUrls}) {
            for (const std::string& link : *links) {
                (void)m_clsSettledBefore.Insert(NormaliseLink(link));
                m_bAnySettledBefore = true;
            }
        }
    }
    // Must follow the loop above, which may set m_bAnySettledBefore.
    m_bNeedsLinkText = rules.dedup || rules.manifest || rules.hostDelay.count() > 0 ||
                       rules.archive.has_value() || m_bAnySettledBefore;
    if (resumption == nullptr) {
        return;
    }
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        m_nSavedBefore[engine] = resumption->earlier.savedCount[engine];
    }
    if (rules.dedup) {
        m_clsDedup.Remember(resumption->earlier);
    }
    // The claims do not exist yet, so these records wait in m_vecKeptBefore for PrepareClaims.
    if (rules.nearDistance) {
        for (const auto& [number, record] : resumption->earlier.savedHashed) {
            m_vecKeptBefore.push_back(record);
        }
    }
}

std::error_code CPictureSet::OpenManifest(int runFolder) {
    if (!m_clsRules.manifest) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_manifestMutex);
    // The file is opened at most once; later calls return the first result, even a failure,
    // whatever folder they pass.
    if (!m_bManifestTried) {
        m_bManifestTried = true;
        m_pManifest = CManifestWriter::OpenAt(runFolder, &m_clsManifestError);
    }
    return m_clsManifestError;
}

bool CPictureSet::Record(const ManifestRecord& record, std::error_code* error) {
    if (!m_clsRules.manifest) {
        return true;
    }
    CManifestWriter* manifest = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_manifestMutex);
        manifest = m_pManifest.get();
        // Before any OpenManifest the error is bad_file_descriptor; after a failed one it is the
        // error from opening.
        if (manifest == nullptr) {
            *error = m_bManifestTried ? m_clsManifestError
                                      : std::make_error_code(std::errc::bad_file_descriptor);
            return false;
        }
    }
    return manifest->Append(record, error);
}

bool CPictureSet::SettledBefore(std::string_view link) const {
    // The link is normalised as it was on insertion, or equal links would not match. The flag
    // spares that work when nothing was settled.
    return m_bAnySettledBefore && m_clsSettledBefore.Contains(NormaliseLink(link));
}

bool CPictureSet::ClaimLink(std::string_view link) {
    if (!m_clsRules.dedup) {
        return true;
    }
    // The run's own claim comes first, so a link already taken in this run never reaches the
    // archive lookup.
    return m_clsDedup.ClaimLink(link) && !(m_pClaims != nullptr && m_pClaims->ArchiveHasLink(link));
}

void CPictureSet::PrepareClaims(std::shared_ptr<CPictureArchive> archive,
                                std::filesystem::path runFolder, std::string runFolderName) {
    m_pClaims = std::make_unique<CPictureClaims>(m_clsRules, std::move(archive),
                                                 std::move(runFolder), std::move(runFolderName));
    for (const ManifestRecord& record : m_vecKeptBefore) {
        m_pClaims->RememberKept(record);
    }
    // The records are handed over once; a second call would build claims without them.
    m_vecKeptBefore.clear();
}

bool CPictureSet::RecordInArchive(const ManifestRecord& record, std::string* error) {
    return m_pClaims == nullptr || m_pClaims->Archive(record, error);
}

bool CPictureSet::WaitForHost(std::string_view link, const StopTest& stopped) {
    if (m_clsRules.hostDelay <= std::chrono::milliseconds(0)) {
        return true;
    }
    return m_clsHostGate.WaitTurn(LinkHost(link), stopped);
}

CPictureReaders& CPictureSet::Readers() {
    // The threads start on first use, and callers arriving together wait for the same single pool.
    std::call_once(m_clsReadersMade,
                   [this] { m_pReaders = std::make_unique<CPictureReaders>(m_clsRules); });
    return *m_pReaders;
}

}  // namespace quillmoth
