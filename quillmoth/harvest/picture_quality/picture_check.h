// SPDX-License-Identifier: MIT
#pragma once
// The decode check of a saved picture (--verify) and its perceptual hash (--near-dedup), both
// through libvips: the picture is decoded whole, but through shrink-on-load (a JPEG at down to
// 1/8 scale, a WebP or an SVG at the size asked) into a 32x32 grey thumbnail, so that no
// picture is ever held whole in memory at its own size.
//
// A picture that fails to decode: libvips refuses its header, or its body ends early (the
// server lied about its length), or its data is damaged where the decoder reports an error.
// Its width and height are the file's own as libvips reads them (HEIF/AVIF, TIFF, ICO and SVG
// included), before any orientation tag is applied.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillmoth {

struct PictureCheck {
    bool decoded = false;
    std::string reason;  // UTF-8, libvips's own words, when it did not decode
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::uint64_t> perceptualHash;  // when decoded

    [[nodiscard]] std::uint64_t Pixels() const {
        return static_cast<std::uint64_t>(width) * height;
    }
};

// Decodes the picture at `file` and hashes it (perceptual_hash.h). Starts libvips the first
// time (one thread per decode: callers run their own pool; no operation cache). Any thread.
[[nodiscard]] PictureCheck CheckPicture(const std::filesystem::path& file);

}  // namespace quillmoth
