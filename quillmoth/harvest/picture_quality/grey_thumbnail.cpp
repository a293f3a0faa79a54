// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/grey_thumbnail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace quillmoth {
namespace {

// Squeezes a picture to a square of grey values without holding the picture. DecoderShrink settles
// the decoder's scale beforehand and GreyOf makes one value of each colour pixel. CSquareThumbnail
// works out the horizontal weights once, narrows each row as AddRow receives it, and leaves the
// vertical squeeze to Finish, which turns the square last. Rows must therefore arrive in stored
// order, top to bottom.
constexpr int kSide = kHashThumbnailSide;

// Where the value seen at (x, y) lies in the thumbnail as stored, for each EXIF orientation.
std::size_t StoredAt(int x, int y, int orientation) {
    constexpr int kLast = kSide - 1;
    int storedX = x;
    int storedY = y;
    switch (orientation) {
        case 2:
            storedX = kLast - x;
            break;  // mirrored
        case 3:
            storedX = kLast - x;
            storedY = kLast - y;
            break;  // upside down
        case 4:
            storedY = kLast - y;
            break;  // mirrored, upside down
        case 5:
            storedX = y;
            storedY = x;
            break;  // transposed
        // The stored bottom-left corner is seen at the top left: (0, 0) reads stored (0, 31),
        // index 31 * 32 + 0 = 992.
        case 6:
            storedX = y;
            storedY = kLast - x;
            break;  // turned left
        case 7:
            storedX = kLast - y;
            storedY = kLast - x;
            break;  // transversed
        case 8:
            storedX = kLast - y;
            storedY = x;
            break;  // turned right
        default:
            break;
    }
    return static_cast<std::size_t>(storedY) * kSide + static_cast<std::size_t>(storedX);
}

// sRGB's decoding to linear light of each stored value, 0 to 255 both.
const std::array<float, 256>& LinearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double stored = static_cast<double>(i) / 255.0;
            const double linear =
                stored <= 0.04045 ? stored / 12.92 : std::pow((stored + 0.055) / 1.055, 2.4);
            values[i] = static_cast<float>(linear * 255.0);
        }
        return values;
    }();
    return table;
}

float Linear(float stored) {
    const std::array<float, 256>& table = LinearTable();
    const float clamped = std::clamp(stored, 0.0F, 255.0F);
    const auto below = static_cast<std::size_t>(clamped);
    // 255 has no entry above it to interpolate towards; without this return, table[below + 1]
    // would read past the end.
    if (below >= 255) {
        return table[255];
    }
    const float part = clamped - static_cast<float>(below);
    return table[below] + part * (table[below + 1] - table[below]);
}

}  // namespace

float GreyOf(float red, float green, float blue) {
    // The weights add up to 1, so a neutral pixel comes back at about its own value, while pure
    // red (255, 0, 0) has luminance 0.2126 and becomes about 127.
    const double luminance =
        (0.2126F * Linear(red) + 0.7152F * Linear(green) + 0.0722F * Linear(blue)) / 255.0;
    const double grey =
        luminance <= 0.0031308 ? 12.92 * luminance : 1.055 * std::pow(luminance, 1 / 2.4) - 0.055;
    return static_cast<float>(grey * 255.0);
}

int DecoderShrink(int least, int most) {
    int factor = std::max(1, most);
    // With least = 500 and most = 8, 500 / 8 = 62 is under 64, so the factor halves to 4, which
    // leaves 125.
    while (factor > 1 && least / factor < 2 * kSide) {
        factor /= 2;
    }
    return factor;
}

// For each of the kSide values across an axis of `length`, the values it takes in and how much.
CSquareThumbnail::Taps CSquareThumbnail::TentTaps(int length) {
    Taps taps(kSide);
    const double span = static_cast<double>(length) / kSide;
    // At least 1, so that with fewer values than the square has cells each tent still covers one
    // and total stays above zero.
    const double reach = std::max(span, 1.0);  // the tent's half width, in the picture's values
    for (int out = 0; out < kSide; ++out) {
        const double centre = (out + 0.5) * span;
        const int first = std::max(0, static_cast<int>(std::floor(centre - reach)));
        const int last = std::min(length, static_cast<int>(std::ceil(centre + reach)));
        double total = 0;
        for (int in = first; in < last; ++in) {
            // For length 64, span and reach are 2 and the first centre is 1: values 0, 1 and 2
            // weigh 0.75, 0.75 and 0.25, which become 3/7, 3/7 and 1/7 below.
            const double weight = 1.0 - std::abs(in + 0.5 - centre) / reach;
            if (weight > 0) {
                taps[out].push_back({in, static_cast<float>(weight)});
                total += weight;
            }
        }
        // The tents at both ends are cut off by the picture's edge; dividing by the total keeps
        // those cells from coming out darker.
        for (Tap& tap : taps[out]) {
            tap.weight = static_cast<float>(tap.weight / total);
        }
    }
    return taps;
}

CSquareThumbnail::CSquareThumbnail(int width, int height) : m_vecAcross(TentTaps(width)) {
    m_vecRows.reserve(static_cast<std::size_t>(height) * kSide);
}

void CSquareThumbnail::AddRow(const float* values) {
    for (int x = 0; x < kSide; ++x) {
        float sum = 0;
        for (const Tap& tap : m_vecAcross[x]) {
            sum += values[tap.index] * tap.weight;
        }
        m_vecRows.push_back(sum);
    }
}

GreyThumbnail CSquareThumbnail::Finish(int orientation) const {
    // Counted from the rows added, not from the constructor's height, which only sizes the
    // reservation.
    const int rows = static_cast<int>(m_vecRows.size() / kSide);
    GreyThumbnail stored{};
    if (rows == 0) {
        return stored;
    }
    const Taps down = TentTaps(rows);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            float sum = 0;
            for (const Tap& tap : down[y]) {
                sum += m_vecRows[static_cast<std::size_t>(tap.index) * kSide + x] * tap.weight;
            }
            stored[static_cast<std::size_t>(y) * kSide + x] = sum;
        }
    }
    // The square has the same side both ways, so an orientation only reorders its cells.
    GreyThumbnail seen{};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            seen[static_cast<std::size_t>(y) * kSide + x] = stored[StoredAt(x, y, orientation)];
        }
    }
    return seen;
}

}  // namespace quillmoth
