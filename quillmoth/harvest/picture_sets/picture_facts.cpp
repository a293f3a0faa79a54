#include "quillmoth/harvest/picture_sets/picture_facts.h"

namespace quillmoth {

std::optional<std::uint32_t> PictureFacts::Width() const {
    if (check && check->decoded) {
        return check->width;
    }
    if (header && header->status == PictureHeaderStatus::kRead) {
        return header->width;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PictureFacts::Height() const {
    if (check && check->decoded) {
        return check->height;
    }
    if (header && header->status == PictureHeaderStatus::kRead) {
        return header->height;
    }
    return std::nullopt;
}

}  // namespace quillmoth
