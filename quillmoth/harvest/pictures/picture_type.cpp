// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/picture_type.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillmoth {

namespace {

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The brands of ISO media files that hold still pictures (AVIF, HEIF and its variants).
constexpr std::array<std::string_view, 10> kPictureBrands = {
    "avif", "avis", "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};

bool IsPictureBrand(std::string_view brand) {
    return std::find(kPictureBrands.begin(), kPictureBrands.end(), brand) != kPictureBrands.end();
}

// An ISO media file's first box is "ftyp": its major brand, or one of its compatible brands
// within the box, names a picture format.
bool IsPictureMediaFile(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") {
        return false;
    }
    if (IsPictureBrand(bytes.substr(8, 4))) {
        return true;
    }
    const std::size_t boxEnd = std::min<std::size_t>(BigEndian32(bytes, 0), bytes.size());
    for (std::size_t at = 16; at + 4 <= boxEnd; at += 4) {  // after major brand and version
        if (IsPictureBrand(bytes.substr(at, 4))) {
            return true;
        }
    }
    return false;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view SkipSpace(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// `text` after the first `end` in it, or empty when there is none.
std::string_view After(std::string_view text, std::string_view end) {
    const std::size_t at = text.find(end);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + end.size());
}

// What may precede the root element of an XML document is skipped; the root must be <svg.
bool IsSvgDocument(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    for (text = SkipSpace(text); !text.empty(); text = SkipSpace(text)) {
        if (text.starts_with("<?")) {
            text = After(text, "?>");
        } else if (text.starts_with("<!--")) {
            text = After(text.substr(4), "-->");
        } else if (text.starts_with("<!DOCTYPE")) {
            // An internal subset in brackets may hold '>' of its own.
            const std::size_t bracket = text.find('[');
            const std::size_t close = text.find('>');
            text = bracket < close ? After(text, "]>") : After(text, ">");
        } else {
            break;
        }
    }
    if (!text.starts_with("<svg") || text.size() < 5) {
        return false;
    }
    const char next = text[4];
    return IsXmlSpace(next) || next == '>' || next == '/';
}

}  // namespace

ENUM_PICTURE_TYPE PictureTypeOf(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xFF\xD8\xFF"sv)) {
        return PICTURE_JPEG;
    }
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"sv)) {
        return PICTURE_PNG;
    }
    if (bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv)) {
        return PICTURE_GIF;
    }
    if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) {
        return PICTURE_WEBP;
    }
    // "BM", the file size, then four reserved bytes that are zero in every real bitmap.
    if (bytes.size() >= 14 && bytes.starts_with("BM"sv) && bytes.substr(6, 4) == "\0\0\0\0"sv) {
        return PICTURE_BMP;
    }
    if (bytes.starts_with("II*\0"sv) || bytes.starts_with("MM\0*"sv) ||
        bytes.starts_with("II+\0"sv) || bytes.starts_with("MM\0+"sv)) {
        return PICTURE_TIFF;
    }
    // Reserved 0, type 1 (icon), then a count of at least one image.
    if (bytes.size() >= 6 && bytes.starts_with("\0\0\1\0"sv) && bytes.substr(4, 2) != "\0\0"sv) {
        return PICTURE_ICO;
    }
    if (IsPictureMediaFile(bytes)) {
        return PICTURE_AVIF_HEIF;
    }
    if (IsSvgDocument(bytes)) {
        return PICTURE_SVG;
    }
    return PICTURE_NONE;
}

}  // namespace quillmoth
