// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace quillmoth {
namespace {

// Turns a grey thumbnail into 64 bits and compares, writes and reads such hashes. The thumbnail
// passes through a cosine transform along its rows and then down its columns, using one shared
// table, and each resulting coefficient is set against the median of them all. The text form and
// its parser mirror each other, most significant digit first.
constexpr int kSide = kHashThumbnailSide;
constexpr int kFirst = 1;  // the first frequency used: row and column 0 are left out
constexpr int kCount = 8;  // frequencies used each way

// cos((2x + 1) u pi / 2N) for the frequencies used.
const std::array<std::array<double, kSide>, kCount>& CosineTable() {
    static const auto table = [] {
        std::array<std::array<double, kSide>, kCount> values{};
        for (int u = 0; u < kCount; ++u) {
            for (int x = 0; x < kSide; ++x) {
                // The usual DCT scale factors are left out: they are the same for every frequency
                // from 1 up, so they cannot change which coefficients exceed the median.
                values[u][x] =
                    std::cos((2 * x + 1) * (u + kFirst) * std::numbers::pi / (2.0 * kSide));
            }
        }
        return values;
    }();
    return table;
}

}  // namespace

std::uint64_t PerceptualHashOfThumbnail(const float* grey) {
    const auto& cosine = CosineTable();
    // Rows first (each row's frequencies v), then the columns of those (u): separable.
    std::array<std::array<double, kCount>, kSide> rows{};
    // Two passes take 32 * 8 * 32 + 64 * 32 = 10240 multiplications, where summing the whole
    // thumbnail for each coefficient would take 65536.
    for (int y = 0; y < kSide; ++y) {
        for (int v = 0; v < kCount; ++v) {
            double sum = 0;
            for (int x = 0; x < kSide; ++x) {
                sum += grey[y * kSide + x] * cosine[v][x];
            }
            rows[y][v] = sum;
        }
    }
    std::array<double, kCount * kCount> coefficients{};
    for (int u = 0; u < kCount; ++u) {
        for (int v = 0; v < kCount; ++v) {
            double sum = 0;
            for (int y = 0; y < kSide; ++y) {
                sum += rows[y][v] * cosine[u][y];
            }
            coefficients[u * kCount + v] = sum;
        }
    }
    // A copy, because nth_element reorders its input and the hash needs each coefficient in its
    // own place.
    std::array<double, kCount* kCount> sorted = coefficients;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double upper = sorted[sorted.size() / 2];
    // With 64 values the median lies between the two middle ones. nth_element leaves the 32
    // smallest in front of the upper one, so their maximum is the lower.
    const double lower = *std::max_element(sorted.begin(), sorted.begin() + sorted.size() / 2);
    const double median = (upper + lower) / 2;
    std::uint64_t hash = 0;
    for (const double coefficient : coefficients) {
        // A coefficient equal to the median gives 0.
        hash = (hash << 1) | (coefficient > median ? 1u : 0u);
    }
    return hash;
}

int HashDistance(std::uint64_t first, std::uint64_t second) {
    return std::popcount(first ^ second);
}

std::string PerceptualHashHex(std::uint64_t hash) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the right, lowest four bits first, so leading zeros stay: 0x1f becomes
    // 000000000000001f.
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
        hash >>= 4;
    }
    return text;
}

std::optional<std::uint64_t> ParsePerceptualHash(std::string_view hex) {
    // Sixteen digits of four bits fill the hash exactly, so the shift below never pushes a digit
    // out.
    if (hex.size() != 16) {
        return std::nullopt;
    }
    std::uint64_t hash = 0;
    for (const char digit : hex) {
        int value = 0;
        if (digit >= '0' && digit <= '9') {
            value = digit - '0';
        } else if (digit >= 'a' && digit <= 'f') {
            value = digit - 'a' + 10;
        } else if (digit >= 'A' && digit <= 'F') {
            value = digit - 'A' + 10;
        } else {
            return std::nullopt;
        }
        hash = (hash << 4) | static_cast<std::uint64_t>(value);
    }
    return hash;
}

}  // namespace quillmoth
