// SPDX-License-Identifier: MIT
#pragma once
// A picture's width and height read from its header, never by decoding the picture: the
// harvest's minimum size is judged on files of any length at the cost of a few small reads.
//
// Sizes are read for JPEG (the first frame header after the segments before it), PNG (IHDR),
// GIF (the logical screen), WebP (VP8, VP8L or VP8X) and BMP (core and info headers; a
// negative height, a top-down bitmap, gives its magnitude). TIFF, ICO, AVIF/HEIF and SVG are
// recognised (picture_type.h) but their size is not read: their status is kUnsized.
//
// Everything read is treated as hostile: lengths are checked against what is there, the walk
// over JPEG segments always moves forward and gives up after kMaxJpegSegments segments or
// kMaxJpegFillBytes bytes that are no marker, and a size of zero is no size.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "quillmoth/harvest/pictures/picture_type.h"

namespace quillmoth {

enum class PictureHeaderStatus {
    kRead,        // width and height are known
    kNotPicture,  // the bytes begin no picture type known to picture_type.h
    kUnsized,     // a picture type whose size is not read here
    kTruncated,   // the bytes end before the size
    kMalformed,   // the header contradicts itself, or gives a size of zero
    kUnreadable,  // the file could not be opened or read
};

struct PictureHeader {
    PictureHeaderStatus status = PictureHeaderStatus::kNotPicture;
    ENUM_PICTURE_TYPE type = PICTURE_NONE;  // set whenever the first bytes name a type
    std::uint32_t width = 0;                // both non-zero exactly when status is kRead
    std::uint32_t height = 0;
};

inline constexpr int kMaxJpegSegments = 4096;
inline constexpr std::uint64_t kMaxJpegFillBytes = 65536;

// Copies up to `into.size()` bytes from `offset` of a picture into `into` and returns how many
// it copied; fewer (0 included) only at the end of the picture or when it cannot be read.
using PictureByteReader = std::function<std::size_t(std::uint64_t offset, std::span<char> into)>;

// The header of the picture that `read` gives. It is asked for 4 KiB at a time: the start,
// then, for a JPEG, wherever a segment's length leads past what was read (segments are
// jumped over, never read through).
[[nodiscard]] PictureHeader ReadPictureHeader(const PictureByteReader& read);

// The header of a picture in memory: `bytes` may be its beginning only (kTruncated when the
// size lies beyond).
[[nodiscard]] PictureHeader ReadPictureHeader(std::string_view bytes);

// The header of the picture in `file`; kUnreadable when it cannot be opened or read.
[[nodiscard]] PictureHeader ReadPictureHeaderOfFile(const std::filesystem::path& file);

// The lower-case name of a type as records of a run give it: "jpeg", "png", "gif", "webp",
// "bmp", "tiff", "ico", "heif" (AVIF and HEIF alike), "svg"; "" for PICTURE_NONE.
[[nodiscard]] std::string_view PictureTypeName(ENUM_PICTURE_TYPE type);

}  // namespace quillmoth
