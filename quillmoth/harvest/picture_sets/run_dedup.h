// SPDX-License-Identifier: MIT
#pragma once
// The run's memory of what it already has, shared by the workers of all engines (--dedup): a
// link seen once is not downloaded again by any engine, and a picture whose SHA-256 is that of
// one already saved is a duplicate.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "quillmoth/harvest/pictures/sha256.h"

namespace quillmoth {

// A set of texts that any thread may add to; each text is first added exactly once.
class CSeenSet {
  public:
    // True when `key` was not yet in the set, which now holds it: the caller is the first.
    [[nodiscard]] bool Insert(std::string key);
    [[nodiscard]] bool Contains(std::string_view key) const;
    [[nodiscard]] std::size_t Size() const;

  private:
    mutable std::mutex m_mutex;
    std::unordered_set<std::string> m_setKeys;
};

class CRunDedup {
  public:
    // True for the first offer of a link in the run (compared as NormaliseLink writes it): that
    // worker downloads it; false for every later offer, whatever became of the first.
    [[nodiscard]] bool ClaimLink(std::string_view link);

    // True for the first saved picture with this digest; false for a duplicate of one saved
    // before in the run. Call it for pictures that are kept otherwise.
    [[nodiscard]] bool ClaimPicture(const Sha256Digest& digest);

    // A run that goes on from an earlier one: the links and digests its manifest marks as saved
    // count as seen. Before the workers start.
    void Remember(const ManifestDigest& earlier);

  private:
    CSeenSet m_clsLinks;
    CSeenSet m_clsPictures;
};

}  // namespace quillmoth
