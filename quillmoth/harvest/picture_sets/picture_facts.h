// SPDX-License-Identifier: MIT
#pragma once
// What was learnt of a saved picture's body; each only when something needed it.

#include <cstdint>
#include <optional>

#include "quillmoth/harvest/picture_quality/picture_check.h"
#include "quillmoth/harvest/pictures/picture_header.h"
#include "quillmoth/harvest/pictures/sha256.h"

namespace quillmoth {

struct PictureFacts {
    std::optional<std::uint64_t> bytes;
    std::optional<Sha256Digest> sha256;
    std::optional<PictureHeader> header;
    std::optional<PictureCheck> check;  // decoded (--verify, --near-dedup)

    // The size to record: the decoded one, else the header's; none when neither is known.
    [[nodiscard]] std::optional<std::uint32_t> Width() const;
    [[nodiscard]] std::optional<std::uint32_t> Height() const;
};

}  // namespace quillmoth
