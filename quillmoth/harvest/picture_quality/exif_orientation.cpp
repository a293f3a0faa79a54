// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/exif_orientation.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillmoth {
namespace {

// The explicit length keeps the two zero bytes, at which a plain C string would end.
constexpr std::string_view kExifStart("Exif\0\0", 6);
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntryBytes = 12;

// The TIFF block, read in its own byte order; every read is checked against its end.
class CTiffBlock {
  public:
    explicit CTiffBlock(std::string_view bytes) : m_strBytes(bytes) {}

    [[nodiscard]] bool ReadOrder() {
        if (m_strBytes.substr(0, 2) == "II") {
            m_bLittle = true;
        } else if (m_strBytes.substr(0, 2) != "MM") {
            return false;
        }
        // The order must be set before this read: 2A 00 is 42 only in little-endian. A block too
        // short gives no value, which compares unequal to 42.
        return Read(2, 2) == 42;
    }

    // `count` bytes (2 or 4) at `offset` as a number, if they are inside the block.
    [[nodiscard]] std::optional<std::uint32_t> Read(std::size_t offset, std::size_t count) const {
        // Checking the offset first keeps the subtraction from wrapping below zero.
        if (offset > m_strBytes.size() || m_strBytes.size() - offset < count) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Takes the most significant byte first in either order: little-endian 12 01 is read
            // as 01, then 12, giving 0x0112.
            const std::size_t at = m_bLittle ? offset + count - 1 - i : offset + i;
            value = (value << 8) | static_cast<unsigned char>(m_strBytes[at]);
        }
        return value;
    }

  private:
    std::string_view m_strBytes;
    bool m_bLittle = false;
};

}  // namespace

int ExifOrientation(std::string_view app1) {
    if (app1.substr(0, kExifStart.size()) != kExifStart) {
        return 1;
    }
    CTiffBlock tiff(app1.substr(kExifStart.size()));
    if (!tiff.ReadOrder()) {
        return 1;
    }
    const std::optional<std::uint32_t> first = tiff.Read(4, 4);
    const std::optional<std::uint32_t> entries = first ? tiff.Read(*first, 2) : std::nullopt;
    if (!entries) {
        return 1;
    }
    for (std::uint32_t i = 0; i < *entries; ++i) {
        // Entries of 12 bytes follow the 2-byte count, so with the directory at 8 the second one
        // starts at 22. An entry past the end reads as no value and is skipped.
        const std::size_t entry = std::size_t{*first} + 2 + i * kEntryBytes;
        if (tiff.Read(entry, 2) != kOrientationTag) {
            continue;
        }
        if (tiff.Read(entry + 2, 2) != kShortType) {
            return 1;
        }
        // A short fills the first two bytes of the entry's four-byte value field in both byte
        // orders. Values outside 1 to 8 fall back to 1, as does a missing tag.
        const std::optional<std::uint32_t> value = tiff.Read(entry + 8, 2);
        return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
    }
    return 1;
}

}  // namespace quillmoth
