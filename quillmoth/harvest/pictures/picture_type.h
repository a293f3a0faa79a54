// SPDX-License-Identifier: MIT
#pragma once
// What kind of picture a body is, told by its first bytes alone: the harvest keeps a download
// only when it starts like a picture, whatever the server called it.

#include <string_view>

namespace quillmoth {

enum ENUM_PICTURE_TYPE : int {
    PICTURE_NONE = 0,  // not a picture (also an empty body)
    PICTURE_JPEG,
    PICTURE_PNG,
    PICTURE_GIF,
    PICTURE_WEBP,
    PICTURE_BMP,
    PICTURE_TIFF,
    PICTURE_ICO,
    PICTURE_AVIF_HEIF,  // ISO media file whose brand is AVIF or HEIF
    PICTURE_SVG,
};

// The type whose signature `firstBytes` (the start of a body; a few hundred bytes suffice, the
// first 4 KiB are plenty) begins with, or PICTURE_NONE. SVG is text: an optional byte order mark,
// white space, an XML declaration, comments and a DOCTYPE may stand before its <svg element.
[[nodiscard]] ENUM_PICTURE_TYPE PictureTypeOf(std::string_view firstBytes);

// Whether `firstBytes` begins a picture of any of the types above.
[[nodiscard]] inline bool IsPictureStart(std::string_view firstBytes) {
    return PictureTypeOf(firstBytes) != PICTURE_NONE;
}

}  // namespace quillmoth
