// SPDX-License-Identifier: MIT
#include "testing/picture_bytes.h"

namespace testing_support {
namespace {

// Most significant byte first, as PNG stores integers: 13 becomes 00 00 00 0D.
std::string Big32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int index = 0; index < 4; ++index) {
        bytes[static_cast<std::size_t>(index)] =
            static_cast<char>((value >> (24 - 8 * index)) & 0xFF);
    }
    return bytes;
}

}  // namespace

std::string PngOfSize(std::uint32_t width, std::uint32_t height, std::size_t bytes) {
    std::string png("\x89PNG\r\n\x1A\n", 8);
    png += Big32(13);
    png += "IHDR";
    png += Big32(width);
    png += Big32(height);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    png += std::string("\x08\x02\x00\x00\x00", 5);
    png += "CRC!";
    // The filler's chunk: length, type, data, a CRC no reader here checks.
    const std::size_t fixed = png.size() + 12;
    // The parts without filler take 45 bytes, so `bytes` = 100 gives 55 of filler and 45 or less
    // gives none.
    const std::size_t filler = bytes > fixed ? bytes - fixed : 0;
    png += Big32(static_cast<std::uint32_t>(filler));
    png += "IDAT";
    png += std::string(filler, 'p');
    png += "CRC!";
    return png;
}

std::string SvgPicture() {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
           "height=\"8\"><rect width=\"8\" height=\"8\"/></svg>\n";
}

}  // namespace testing_support
