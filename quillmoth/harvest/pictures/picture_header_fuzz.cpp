// SPDX-License-Identifier: MIT
// libFuzzer's entry for the picture header reader: any bytes, read from memory and through a
// reader that gives them out in small, uneven pieces, must give the same answer, and a size
// only with both sides non-zero.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "quillmoth/harvest/pictures/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const quillmoth::PictureHeader whole = quillmoth::ReadPictureHeader(bytes);
    const quillmoth::PictureHeader pieces = quillmoth::ReadPictureHeader(
        [bytes](std::uint64_t offset, std::span<char> into) -> std::size_t {
            if (offset >= bytes.size()) {
                return 0;
            }
            // Seven bytes at most per call, as a slow file or pipe might give them.
            const std::string_view part =
                bytes.substr(offset, std::min<std::size_t>(into.size(), 7));
            std::memcpy(into.data(), part.data(), part.size());
            return part.size();
        });
    const bool sized = whole.status == quillmoth::PictureHeaderStatus::kRead;
    if (whole.status != pieces.status || whole.type != pieces.type || whole.width != pieces.width ||
        whole.height != pieces.height || sized != (whole.width != 0 && whole.height != 0)) {
        std::abort();
    }
    return 0;
}
