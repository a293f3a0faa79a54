// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/hash_bands.h"

#include <algorithm>

namespace quillmoth {
namespace {

// Every value that differs from `value` in at most `flips` bits from bit `from` up.
void FlipBits(std::uint16_t value, int from, int flips,
              const std::function<void(std::uint16_t)>& visit) {
    visit(value);
    if (flips == 0) {
        return;
    }
    // Going on from bit + 1 flips bits in rising order only, so no value is visited twice: one
    // flip gives 1 + 16 = 17 values, two give 17 + 120 = 137.
    for (int bit = from; bit < 16; ++bit) {
        FlipBits(static_cast<std::uint16_t>(value ^ (1u << bit)), bit + 1, flips - 1, visit);
    }
}

}  // namespace

std::uint16_t HashBand(std::uint64_t hash, int band) {
    // Band 0 shifts by 48 and band 3 by 0; the cast drops the bits above the band.
    return static_cast<std::uint16_t>(hash >> (16 * (kHashBands - 1 - band)));
}

void ForEachBandProbe(std::uint64_t hash, int maxDistance,
                      const std::function<void(int band, std::uint16_t value)>& visit) {
    // Integer division gives the floor: 6 / 4 = 1, 3 / 4 = 0.
    const int flips = std::clamp(maxDistance, 0, kMaxNearDistance) / kHashBands;
    for (int band = 0; band < kHashBands; ++band) {
        FlipBits(HashBand(hash, band), 0, flips,
                 [&visit, band](std::uint16_t value) { visit(band, value); });
    }
}

}  // namespace quillmoth
