// SPDX-License-Identifier: MIT
#pragma once
// Finding the hashes near one hash among very many, by bands: a 64-bit hash is four bands of
// 16 bits, and two hashes at most D bits apart agree within floor(D / 4) bits in at least one
// band (were every band more bits apart, the whole would be more than D). So the candidates
// are the hashes with one band equal to one of the values within floor(D / 4) bits of the
// asked hash's band: 17 values per band for D = 6, each a look-up in an index of that band;
// their true distance then decides. Exact: no hash within D is missed.

#include <cstdint>
#include <functional>

namespace quillmoth {

inline constexpr int kHashBands = 4;
inline constexpr int kMaxNearDistance = 16;  // floor(16 / 4) = 4 bits: 2517 values per band

// Band `band` (0: the most significant 16 bits) of `hash`.
[[nodiscard]] std::uint16_t HashBand(std::uint64_t hash, int band);

// Calls `visit(band, value)` for every band of `hash` and every value within
// floor(maxDistance / 4) bits of it (maxDistance from 0 to kMaxNearDistance).
void ForEachBandProbe(std::uint64_t hash, int maxDistance,
                      const std::function<void(int band, std::uint16_t value)>& visit);

}  // namespace quillmoth
