// SPDX-License-Identifier: MIT
#pragma once
// Test support: bodies that are pictures as far as their headers go, of a chosen size in pixels
// and in bytes, for the harvest's picture checks (it reads headers only, never the pixels).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

// A PNG of `width` x `height` (signature, IHDR, then an IDAT of filler), `bytes` long when that
// is more than its natural length.
std::string PngOfSize(std::uint32_t width, std::uint32_t height, std::size_t bytes = 0);

// Whether `firstBytes` open a JPEG (its SOI marker and the next marker's lead byte).
inline bool StartsAsJpeg(std::string_view firstBytes) {
    return firstBytes.substr(0, 3) == "\xFF\xD8\xFF";
}

// A small SVG document: a picture type whose size the harvest does not read.
std::string SvgPicture();

}  // namespace testing_support
