// SPDX-License-Identifier: MIT
#pragma once
// A picture reduced to grey values, as small as its decoder made it cheaply, and the square grey
// thumbnail the perceptual hash is taken of (perceptual_hash.h).
//
// Whatever decoded the picture (libjpeg or libvips, picture_check.h), its thumbnail is made
// here the same way, so that a picture hashes alike in every type: the decoder's shrink is a
// block average (libjpeg's 1/8 scale is the mean of each 8x8 block), and the squeeze to the
// square that follows is a tent filter as wide as two thumbnail values: it keeps the low
// frequencies the hash reads, smooths the noise that re-encoding changes, and folds less of the
// fine detail into them than a plain average would, which a slight crop shifts.

#include <array>
#include <vector>

#include "quillmoth/harvest/picture_quality/perceptual_hash.h"

namespace quillmoth {

using GreyThumbnail = std::array<float, static_cast<std::size_t>(kHashThumbnailSide) *
                                            static_cast<std::size_t>(kHashThumbnailSide)>;

// The grey value of a pixel of sRGB values as stored (0 to 255, fractions allowed, as a block
// average gives them): its relative luminance, coded back as sRGB codes it (0 to 255), as
// libvips makes a picture grey; a pure luma of the stored values moved the hashes of slightly
// cropped photographs further.
[[nodiscard]] float GreyOf(float red, float green, float blue);

// How far a decoder may shrink a picture whose narrower side has `least` pixels: the largest
// power of two up to `most` (a power of two) that leaves at least twice the thumbnail's side,
// so that the squeeze still averages over several values each way; 1 for a smaller picture.
[[nodiscard]] int DecoderShrink(int least, int most);

// A picture squeezed to the square by a tent filter as its rows arrive from its decoder
// (whatever the picture's shape, as the hash compares a picture with itself at other sizes),
// then turned as its EXIF orientation says. Holds kHashThumbnailSide values a row, never the
// picture.
class CSquareThumbnail {
  public:
    // For a picture of `width` x `height` values (each at least 1).
    CSquareThumbnail(int width, int height);

    // The next row's `width` values.
    void AddRow(const float* values);

    // The thumbnail once every row has been added, turned as the EXIF `orientation` (1 to 8)
    // says.
    [[nodiscard]] GreyThumbnail Finish(int orientation) const;

  private:
    struct Tap {
        int index = 0;
        float weight = 0;
    };
    using Taps = std::vector<std::vector<Tap>>;
    [[nodiscard]] static Taps TentTaps(int length);

    Taps m_vecAcross;
    std::vector<float> m_vecRows;  // each row squeezed across, kHashThumbnailSide values each
};

}  // namespace quillmoth
