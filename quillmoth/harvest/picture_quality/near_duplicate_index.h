// SPDX-License-Identifier: MIT
#pragma once
// The perceptual hashes of the pictures a run has kept, for the nearest one to a new picture
// (hash_bands.h: exact, and fast at any size). Not locked: its owner serialises.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillmoth {

class CNearDuplicateIndex {
  public:
    struct Match {
        std::uint32_t id = 0;
        int distance = 0;
    };

    // Adds `hash` under `id` (the caller's; unique among the entries held).
    void Add(std::uint32_t id, std::uint64_t hash);
    // Takes the entry `id` out again (nothing when it is not held).
    void Remove(std::uint32_t id);
    // The entry nearest to `hash` at most `maxDistance` bits away (0 to kMaxNearDistance), the
    // lowest id among equally near ones; none when there is none.
    [[nodiscard]] std::optional<Match> Nearest(std::uint64_t hash, int maxDistance) const;
    [[nodiscard]] std::size_t Size() const { return m_mapHashes.size(); }

  private:
    std::unordered_map<std::uint32_t, std::uint64_t> m_mapHashes;
    // Per band: band value -> ids.
    std::unordered_map<std::uint16_t, std::vector<std::uint32_t>> m_mapBands[4];
};

}  // namespace quillmoth
