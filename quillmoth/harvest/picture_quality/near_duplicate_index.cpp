// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/near_duplicate_index.h"

#include <algorithm>

#include "quillmoth/harvest/picture_quality/hash_bands.h"
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"

namespace quillmoth {

// Keeps each hash twice over: whole by id, and as its id in one bucket per band. Nearest collects
// candidates from the buckets and measures them against the whole hashes, so Add and Remove must
// change both together.
void CNearDuplicateIndex::Add(std::uint32_t id, std::uint64_t hash) {
    // An id already held keeps its first hash, and its buckets stay untouched.
    if (!m_mapHashes.emplace(id, hash).second) {
        return;
    }
    for (int band = 0; band < kHashBands; ++band) {
        m_mapBands[band][HashBand(hash, band)].push_back(id);
    }
}

void CNearDuplicateIndex::Remove(std::uint32_t id) {
    const auto found = m_mapHashes.find(id);
    if (found == m_mapHashes.end()) {
        return;
    }
    for (int band = 0; band < kHashBands; ++band) {
        const auto bucket = m_mapBands[band].find(HashBand(found->second, band));
        if (bucket == m_mapBands[band].end()) {
            continue;
        }
        std::vector<std::uint32_t>& ids = bucket->second;
        // An id left behind here would make the at() in Nearest throw once its hash is gone.
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (ids.empty()) {
            m_mapBands[band].erase(bucket);
        }
    }
    // Last, as the loop reads the hash through found to locate the buckets.
    m_mapHashes.erase(found);
}

std::optional<CNearDuplicateIndex::Match> CNearDuplicateIndex::Nearest(std::uint64_t hash,
                                                                       int maxDistance) const {
    std::optional<Match> best;
    ForEachBandProbe(hash, maxDistance, [&](int band, std::uint16_t value) {
        const auto bucket = m_mapBands[band].find(value);
        if (bucket == m_mapBands[band].end()) {
            return;
        }
        for (const std::uint32_t id : bucket->second) {
            const int distance = HashDistance(hash, m_mapHashes.at(id));
            // Sharing a near band does not make the whole hash near, hence the check against
            // maxDistance. An id met again through another band changes nothing, and the id
            // comparison makes the result independent of bucket order.
            if (distance <= maxDistance && (!best || distance < best->distance ||
                                            (distance == best->distance && id < best->id))) {
                best = Match{id, distance};
            }
        }
    });
    return best;
}

}  // namespace quillmoth
