// SPDX-License-Identifier: MIT
#pragma once
// A JPEG decoded to grey through libjpeg itself, at down to 1/8 scale (the mean of each 8x8
// block, from the blocks' first coefficients), for the decode check and the perceptual hash.
//
// libjpeg rather than libvips for the type most pictures have: libvips builds a pipeline of
// objects around every decode, whose shared locks let a pool of threads decode about 600 such
// pictures a second however many cores it has; libjpeg alone decodes from the thread that asks,
// sharing nothing, and as fast again on every core.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "quillmoth/harvest/picture_quality/grey_thumbnail.h"

namespace quillmoth {

struct JpegGrey {
    GreyThumbnail thumbnail{};  // turned as the picture is to be seen
    std::uint32_t width = 0;    // the picture's own, as stored
    std::uint32_t height = 0;
};

// Decodes the JPEG read from `in` (from its start) to grey at the scale DecoderShrink gives (at
// most 1/8), into its square thumbnail (CSquareThumbnail), turned as its EXIF orientation says. A
// picture libjpeg cannot decode whole, or decodes with a warning (corrupt data, a body cut short,
// which libjpeg would fill with grey), is none, with libjpeg's message in *reason. Any thread.
[[nodiscard]] std::optional<JpegGrey> DecodeJpegGrey(std::FILE* in, std::string* reason);

}  // namespace quillmoth
