// SPDX-License-Identifier: MIT
#pragma once
// A 64-bit perceptual hash of a picture and the distance between two of them.
//
// The hash is the DCT hash: the picture, reduced to a 32x32 grey thumbnail (picture_check.h),
// is taken through a two-dimensional DCT-II; the 8x8 coefficients of the lowest frequencies but
// the first row and column (u, v = 1..8) are compared with their median, one bit each (1: above
// it), row by row from the most significant bit. Why this one:
// - the low frequencies are what a resize keeps and what JPEG's quantisation spares, so copies
//   at other sizes and qualities land within a few bits of each other;
// - a slight crop or shift moves the low frequencies a little, not their order against the
//   median, where an average hash of 8x8 pixels moves with every edge that crosses a cell;
// - row 0 and column 0 hold the mean and the plain left-right and top-bottom ramps, which
//   lighting changes and vignettes move most; leaving them out (as pHash does) keeps the 64
//   bits for the shapes;
// - the median splits the bits about evenly, so two unrelated pictures differ in about 32.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth {

inline constexpr int kHashThumbnailSide = 32;

// The hash of a grey thumbnail of kHashThumbnailSide x kHashThumbnailSide values, row by row
// (any scale: only their order against each other counts).
[[nodiscard]] std::uint64_t PerceptualHashOfThumbnail(const float* grey);

// How many of the 64 bits differ.
[[nodiscard]] int HashDistance(std::uint64_t first, std::uint64_t second);

// The hash as 16 lower-case hex digits, and back (none unless exactly 16 hex digits).
[[nodiscard]] std::string PerceptualHashHex(std::uint64_t hash);
[[nodiscard]] std::optional<std::uint64_t> ParsePerceptualHash(std::string_view hex);

}  // namespace quillmoth
