// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/picture_facts.h"

namespace quillmoth {
namespace {

// Width and height: the decoded ones, else the header's.
std::optional<std::pair<std::uint32_t, std::uint32_t>> SizeOf(const PictureFacts& facts) {
    // A check can be present although its decoding failed, so `decoded` is tested before its width
    // and height are used.
    if (facts.check && facts.check->decoded) {
        return std::pair{facts.check->width, facts.check->height};
    }
    // Any other status gives no size here. Both values come from one source as a pair, so Width
    // and Height are either both set or both empty.
    if (facts.header && facts.header->status == PictureHeaderStatus::kRead) {
        return std::pair{facts.header->width, facts.header->height};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> PictureFacts::Width() const {
    const auto size = SizeOf(*this);
    return size ? std::optional<std::uint32_t>(size->first) : std::nullopt;
}

std::optional<std::uint32_t> PictureFacts::Height() const {
    const auto size = SizeOf(*this);
    return size ? std::optional<std::uint32_t>(size->second) : std::nullopt;
}

}  // namespace quillmoth
