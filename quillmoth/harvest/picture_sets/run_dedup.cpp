// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_dedup.h"

#include "quillmoth/harvest/picture_sets/link_identity.h"

namespace quillmoth {

// Remembers a run's links and picture digests as two sets of text, each behind its own mutex.
// Insert looks and adds under one lock, so when several workers offer the same key exactly one is
// told it came first. Claiming and remembering both normalise links, so the two agree.
bool CSeenSet::Insert(std::string key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setKeys.insert(std::move(key)).second;
}

bool CSeenSet::Contains(std::string_view key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setKeys.count(std::string(key)) != 0;
}

std::size_t CSeenSet::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setKeys.size();
}

bool CRunDedup::ClaimLink(std::string_view link) {
    return m_clsLinks.Insert(NormaliseLink(link));
}

bool CRunDedup::ClaimPicture(const Sha256Digest& digest) {
    return m_clsPictures.Insert(Sha256Hex(digest));
}

void CRunDedup::Remember(const ManifestDigest& earlier) {
    for (const std::string& link : earlier.savedUrls) {
        (void)m_clsLinks.Insert(NormaliseLink(link));
    }
    // Digests go in unchanged, so they match ClaimPicture only when spelt as Sha256Hex writes
    // them.
    for (const std::string& digest : earlier.savedSha256) {
        (void)m_clsPictures.Insert(digest);
    }
}

}  // namespace quillmoth
