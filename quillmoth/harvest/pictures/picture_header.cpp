// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/picture_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>

namespace quillmoth {
namespace {

using Status = PictureHeaderStatus;

// The reader's bytes seen through one window, so that walking a JPEG byte by byte costs no
// read per byte.
class CPictureBytes {
  public:
    explicit CPictureBytes(const PictureByteReader& read) : m_read(read) {}

    // Bytes [offset, offset + out.size()) into `out`; false when the picture ends first.
    bool Get(std::uint64_t offset, std::span<unsigned char> out) {
        if (offset < m_nStart || offset - m_nStart + out.size() > m_nSize) {
            Fill(offset);
        }
        if (offset - m_nStart + out.size() > m_nSize) {
            return false;
        }
        std::memcpy(out.data(), m_window.data() + (offset - m_nStart), out.size());
        return true;
    }

    // The picture's first bytes, as many as the window holds or the picture has.
    std::string_view Start() {
        if (m_nStart != 0 || m_nSize < m_window.size()) {
            Fill(0);
        }
        return {m_window.data(), m_nSize};
    }

  private:
    void Fill(std::uint64_t offset) {
        m_nStart = offset;
        m_nSize = 0;
        while (m_nSize < m_window.size()) {
            const std::size_t got =
                m_read(offset + m_nSize,
                       std::span<char>(m_window.data() + m_nSize, m_window.size() - m_nSize));
            if (got == 0) {
                break;
            }
            m_nSize += std::min(got, m_window.size() - m_nSize);
        }
    }

    const PictureByteReader& m_read;
    // As much as PictureTypeOf needs to see an SVG behind its prologue.
    std::array<char, 4096> m_window{};
    std::uint64_t m_nStart = 0;
    std::size_t m_nSize = 0;
};

std::uint32_t BigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

PictureHeader Sized(ENUM_PICTURE_TYPE type, std::uint64_t width, std::uint64_t height) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    if (width == 0 || height == 0 || width > kLargest || height > kLargest) {
        return {Status::kMalformed, type, 0, 0};
    }
    return {Status::kRead, type, static_cast<std::uint32_t>(width),
            static_cast<std::uint32_t>(height)};
}

PictureHeader Failed(ENUM_PICTURE_TYPE type, Status status) {
    return {status, type, 0, 0};
}

// The frame headers: SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments after SOI to the first frame header. Bytes between segments that are no
// marker are skipped as decoders skip them, up to a limit.
PictureHeader ReadJpeg(CPictureBytes& bytes) {
    std::uint64_t at = 2;
    std::uint64_t strayBytes = 0;
    int segments = 0;
    std::array<unsigned char, 1> byte{};
    while (true) {
        if (!bytes.Get(at, byte)) {
            return Failed(PICTURE_JPEG, Status::kTruncated);
        }
        ++at;
        if (byte[0] != 0xFF) {
            if (++strayBytes > kMaxJpegFillBytes) {
                return Failed(PICTURE_JPEG, Status::kMalformed);
            }
            continue;
        }
        // Any number of 0xFF may pad a marker.
        do {
            if (!bytes.Get(at, byte)) {
                return Failed(PICTURE_JPEG, Status::kTruncated);
            }
            ++at;
        } while (byte[0] == 0xFF && ++strayBytes <= kMaxJpegFillBytes);
        const unsigned char marker = byte[0];
        if (marker == 0xFF || ++segments > kMaxJpegSegments) {
            return Failed(PICTURE_JPEG, Status::kMalformed);
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;  // a stuffed byte, TEM or RSTn: no length follows
        }
        // A second SOI, the end, or the scan's data before any frame header: no size.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) {
            return Failed(PICTURE_JPEG, Status::kMalformed);
        }
        std::array<unsigned char, 2> length{};
        if (!bytes.Get(at, length)) {
            return Failed(PICTURE_JPEG, Status::kTruncated);
        }
        const std::uint32_t segmentLength = BigEndian(length.data(), 2);
        if (segmentLength < 2) {
            return Failed(PICTURE_JPEG, Status::kMalformed);
        }
        if (IsFrameHeader(marker)) {
            // Precision, height, width, then the components.
            std::array<unsigned char, 5> frame{};
            if (segmentLength < 8) {
                return Failed(PICTURE_JPEG, Status::kMalformed);
            }
            if (!bytes.Get(at + 2, frame)) {
                return Failed(PICTURE_JPEG, Status::kTruncated);
            }
            return Sized(PICTURE_JPEG, BigEndian(frame.data() + 3, 2),
                         BigEndian(frame.data() + 1, 2));
        }
        at += segmentLength;
    }
}

// The signature (8 bytes), then the first chunk, IHDR, whose data begins with width and
// height. Apple's CgBI chunk may stand before it.
PictureHeader ReadPng(CPictureBytes& bytes) {
    std::uint64_t at = 8;
    std::array<unsigned char, 16> chunk{};  // length, type, width, height
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!bytes.Get(at, chunk)) {
            return Failed(PICTURE_PNG, Status::kTruncated);
        }
        const std::uint32_t length = BigEndian(chunk.data(), 4);
        const std::string_view type(reinterpret_cast<const char*>(chunk.data() + 4), 4);
        if (type == "IHDR") {
            constexpr std::uint32_t kLargestPng = 0x7FFFFFFF;
            const std::uint32_t width = BigEndian(chunk.data() + 8, 4);
            const std::uint32_t height = BigEndian(chunk.data() + 12, 4);
            if (length != 13 || width > kLargestPng || height > kLargestPng) {
                return Failed(PICTURE_PNG, Status::kMalformed);
            }
            return Sized(PICTURE_PNG, width, height);
        }
        if (type != "CgBI" || attempt > 0) {
            break;
        }
        at += 12ULL + length;  // length, type, data and CRC
    }
    return Failed(PICTURE_PNG, Status::kMalformed);
}

PictureHeader ReadGif(CPictureBytes& bytes) {
    std::array<unsigned char, 4> screen{};
    if (!bytes.Get(6, screen)) {
        return Failed(PICTURE_GIF, Status::kTruncated);
    }
    return Sized(PICTURE_GIF, LittleEndian(screen.data(), 2), LittleEndian(screen.data() + 2, 2));
}

// RIFF, its size, WEBP, then the first chunk's type and size at 12 and its data at 20.
PictureHeader ReadWebp(CPictureBytes& bytes) {
    std::array<unsigned char, 4> type{};
    if (!bytes.Get(12, type)) {
        return Failed(PICTURE_WEBP, Status::kTruncated);
    }
    const std::string_view chunk(reinterpret_cast<const char*>(type.data()), 4);
    if (chunk == "VP8 ") {
        // A key frame's tag (bit 0 clear), the start code 9D 01 2A, then 14-bit sizes.
        std::array<unsigned char, 10> frame{};
        if (!bytes.Get(20, frame)) {
            return Failed(PICTURE_WEBP, Status::kTruncated);
        }
        if ((frame[0] & 1) != 0 || frame[3] != 0x9D || frame[4] != 0x01 || frame[5] != 0x2A) {
            return Failed(PICTURE_WEBP, Status::kMalformed);
        }
        return Sized(PICTURE_WEBP, LittleEndian(frame.data() + 6, 2) & 0x3FFF,
                     LittleEndian(frame.data() + 8, 2) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        // The signature 0x2F, then width - 1 and height - 1 in 14 bits each and a version of 0.
        std::array<unsigned char, 5> header{};
        if (!bytes.Get(20, header)) {
            return Failed(PICTURE_WEBP, Status::kTruncated);
        }
        const std::uint32_t bits = LittleEndian(header.data() + 1, 4);
        if (header[0] != 0x2F || (bits >> 29) != 0) {
            return Failed(PICTURE_WEBP, Status::kMalformed);
        }
        return Sized(PICTURE_WEBP, (bits & 0x3FFF) + 1ULL, ((bits >> 14) & 0x3FFF) + 1ULL);
    }
    if (chunk == "VP8X") {
        // Flags and reserved bytes, then the canvas' width - 1 and height - 1 in 24 bits each;
        // their product must fit 32 bits.
        std::array<unsigned char, 10> header{};
        if (!bytes.Get(20, header)) {
            return Failed(PICTURE_WEBP, Status::kTruncated);
        }
        const std::uint64_t width = LittleEndian(header.data() + 4, 3) + 1ULL;
        const std::uint64_t height = LittleEndian(header.data() + 7, 3) + 1ULL;
        if (width * height > std::numeric_limits<std::uint32_t>::max()) {
            return Failed(PICTURE_WEBP, Status::kMalformed);
        }
        return Sized(PICTURE_WEBP, width, height);
    }
    return Failed(PICTURE_WEBP, Status::kMalformed);
}

// The file header (14 bytes), then the bitmap header, told by its size: the core header
// (12) has 16-bit sizes, the OS/2 and info headers signed 32-bit ones, a negative height
// meaning rows stored top-down.
PictureHeader ReadBmp(CPictureBytes& bytes) {
    std::array<unsigned char, 12> header{};
    if (!bytes.Get(14, std::span(header).first(4))) {
        return Failed(PICTURE_BMP, Status::kTruncated);
    }
    const std::uint32_t headerSize = LittleEndian(header.data(), 4);
    if (headerSize == 12) {
        if (!bytes.Get(14, std::span(header).first(8))) {
            return Failed(PICTURE_BMP, Status::kTruncated);
        }
        return Sized(PICTURE_BMP, LittleEndian(header.data() + 4, 2),
                     LittleEndian(header.data() + 6, 2));
    }
    constexpr std::array<std::uint32_t, 7> kInfoHeaderSizes = {16, 40, 52, 56, 64, 108, 124};
    if (std::find(kInfoHeaderSizes.begin(), kInfoHeaderSizes.end(), headerSize) ==
        kInfoHeaderSizes.end()) {
        return Failed(PICTURE_BMP, Status::kMalformed);
    }
    if (!bytes.Get(14, header)) {
        return Failed(PICTURE_BMP, Status::kTruncated);
    }
    const auto width = static_cast<std::int32_t>(LittleEndian(header.data() + 4, 4));
    const auto height = static_cast<std::int32_t>(LittleEndian(header.data() + 8, 4));
    if (width < 0 || height == std::numeric_limits<std::int32_t>::min()) {
        return Failed(PICTURE_BMP, Status::kMalformed);
    }
    return Sized(PICTURE_BMP, static_cast<std::uint64_t>(width),
                 static_cast<std::uint64_t>(height < 0 ? -height : height));
}

}  // namespace

PictureHeader ReadPictureHeader(const PictureByteReader& read) {
    CPictureBytes bytes(read);
    const ENUM_PICTURE_TYPE type = PictureTypeOf(bytes.Start());
    switch (type) {
        case PICTURE_JPEG:
            return ReadJpeg(bytes);
        case PICTURE_PNG:
            return ReadPng(bytes);
        case PICTURE_GIF:
            return ReadGif(bytes);
        case PICTURE_WEBP:
            return ReadWebp(bytes);
        case PICTURE_BMP:
            return ReadBmp(bytes);
        case PICTURE_NONE:
            return Failed(PICTURE_NONE, Status::kNotPicture);
        default:
            return Failed(type, Status::kUnsized);
    }
}

PictureHeader ReadPictureHeader(std::string_view bytes) {
    return ReadPictureHeader([bytes](std::uint64_t offset, std::span<char> into) -> std::size_t {
        if (offset >= bytes.size()) {
            return 0;
        }
        const std::string_view part = bytes.substr(offset, into.size());
        std::memcpy(into.data(), part.data(), part.size());
        return part.size();
    });
}

PictureHeader ReadPictureHeaderOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Failed(PICTURE_NONE, Status::kUnreadable);
    }
    bool failed = false;
    const PictureHeader header =
        ReadPictureHeader([&](std::uint64_t offset, std::span<char> into) -> std::size_t {
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            in.read(into.data(), static_cast<std::streamsize>(into.size()));
            failed = failed || in.bad();
            return static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
        });
    return failed ? Failed(header.type, Status::kUnreadable) : header;
}

std::string_view PictureTypeName(ENUM_PICTURE_TYPE type) {
    switch (type) {
        case PICTURE_JPEG:
            return "jpeg";
        case PICTURE_PNG:
            return "png";
        case PICTURE_GIF:
            return "gif";
        case PICTURE_WEBP:
            return "webp";
        case PICTURE_BMP:
            return "bmp";
        case PICTURE_TIFF:
            return "tiff";
        case PICTURE_ICO:
            return "ico";
        case PICTURE_AVIF_HEIF:
            return "heif";
        case PICTURE_SVG:
            return "svg";
        case PICTURE_NONE:
            break;
    }
    return "";
}

}  // namespace quillmoth
