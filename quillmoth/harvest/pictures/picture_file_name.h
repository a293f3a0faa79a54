// SPDX-License-Identifier: MIT
#pragma once
// A saved picture whose name says nothing of its type (a link such as ".../photo?id=7" or
// ".../media") named after what its first bytes show.

#include <string_view>

#include "platform/cstring.h"
#include "quillmoth/harvest/pictures/picture_type.h"

namespace quillmoth {

// The file extension of `type`: ".jpg", ".png", ".gif", ".webp", ".bmp", ".tif", ".ico", ".svg",
// and for PICTURE_AVIF_HEIF ".avif" when the ISO media brand in `firstBytes` is AVIF, else
// ".heic"; "" for PICTURE_NONE.
[[nodiscard]] std::string_view PictureExtension(ENUM_PICTURE_TYPE type,
                                                std::string_view firstBytes);

// Whether `name` ends in a picture's extension (ASCII case ignored): .jpg .jpeg .jpe .jfif .png
// .gif .webp .bmp .dib .tif .tiff .ico .avif .heic .heif .svg.
[[nodiscard]] bool HasPictureExtension(const CStringW& name);

// The saved file at `path`, whose name ends in `fileName`, renamed to carry the extension of the
// picture type its first bytes show when `fileName` has no picture extension; `path` and
// `fileName` then name the file as it is now. True when it was renamed; false, and both
// untouched, when the name has a picture extension already, the body is no picture, the file
// cannot be read or renamed, or a file of the new name exists (it is never replaced).
bool NameByPictureType(CStringW& path, CStringW& fileName);

}  // namespace quillmoth
