// SPDX-License-Identifier: MIT
#pragma once
// The orientation tag of a JPEG's EXIF block: how the picture as stored is to be turned to be
// seen as it was taken (a phone held on its side stores it sideways and says so here).

#include <string_view>

namespace quillmoth {

// The orientation (1 to 8, as EXIF numbers them; 1: as stored) that the payload of an APP1
// segment gives, "Exif\0\0" and a TIFF block after it; 1 for anything else, a block cut short
// or a value out of range included.
[[nodiscard]] int ExifOrientation(std::string_view app1);

}  // namespace quillmoth
