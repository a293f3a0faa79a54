// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/picture_file_name.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/common/utf8_text.h"

namespace quillmoth {
namespace {

// Enough for every signature picture_type.h reads, SVG's prologue included.
constexpr std::size_t kFirstBytes = 4096;

std::string FirstBytesOf(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string bytes(kFirstBytes, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    return bytes;
}

}  // namespace

std::string_view PictureExtension(ENUM_PICTURE_TYPE type, std::string_view firstBytes) {
    switch (type) {
        case PICTURE_JPEG:
            return ".jpg";
        case PICTURE_PNG:
            return ".png";
        case PICTURE_GIF:
            return ".gif";
        case PICTURE_WEBP:
            return ".webp";
        case PICTURE_BMP:
            return ".bmp";
        case PICTURE_TIFF:
            return ".tif";
        case PICTURE_ICO:
            return ".ico";
        case PICTURE_AVIF_HEIF: {
            // The major brand follows "ftyp" at byte 8.
            const std::string_view brand = firstBytes.size() >= 12 ? firstBytes.substr(8, 4) : "";
            return brand == "avif" || brand == "avis" ? ".avif" : ".heic";
        }
        case PICTURE_SVG:
            return ".svg";
        case PICTURE_NONE:
            break;
    }
    return "";
}

bool HasPictureExtension(const CStringW& name) {
    static constexpr std::array<std::string_view, 16> kExtensions = {
        ".jpg", ".jpeg", ".jpe",  ".jfif", ".png",  ".gif",  ".webp", ".bmp",
        ".dib", ".tif",  ".tiff", ".ico",  ".avif", ".heic", ".heif", ".svg"};
    const int dot = name.ReverseFind(u'.');
    if (dot < 0) {
        return false;
    }
    const std::string extension = LowerAscii(Utf8Of(name.Mid(dot)));
    for (const std::string_view known : kExtensions) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

bool NameByPictureType(CStringW& path, CStringW& fileName) {
    if (HasPictureExtension(fileName)) {
        return false;
    }
    const std::filesystem::path saved(Utf8Of(path));
    const std::string firstBytes = FirstBytesOf(saved);
    const std::string_view extension = PictureExtension(PictureTypeOf(firstBytes), firstBytes);
    if (extension.empty()) {
        return false;
    }
    const CStringW wideExtension = WideOfUtf8(std::string(extension));
    const std::filesystem::path renamed(Utf8Of(path + wideExtension));
    std::error_code error;
    // Never over another file: the numbered names of a run folder are its own, but a run
    // that goes on from an earlier one meets that one's files.
    if (std::filesystem::exists(renamed, error) || error) {
        return false;
    }
    std::filesystem::rename(saved, renamed, error);
    if (error) {
        return false;
    }
    path += wideExtension;
    fileName += wideExtension;
    return true;
}

}  // namespace quillmoth
