// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/picture_type.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillmoth;

namespace {

using namespace std::string_literals;

// Runs a table of body beginnings through PictureTypeOf and IsPictureStart and compares both
// answers with the type each row names. Real signatures stand beside near misses that share their
// first bytes, so a check that grows too loose or too strict fails on a named row. The rows do not
// depend on one another, and a wrong answer does not stop those after it.
TEST(PictureType, TellsPicturesByTheirFirstBytes) {
    struct Row {
        const char* name;
        // Held as std::string because many signatures contain zero bytes. A row with a zero byte
        // needs the s suffix, which keeps the literal's full length; without it the string would
        // end at the first zero.
        std::string bytes;
        ENUM_PICTURE_TYPE expected;
    };
    // Some literals are split because a \x escape takes in every hex digit that follows: "\x1C"
    // directly before "ftyp" would swallow the f. The first four bytes of a media file row are its
    // box length. With 0x18 = 24, the brands at offsets 16 and 20 are looked at, so mif1 counts;
    // with 0x10 = 16 the box ends before the avif at offset 16, which is therefore ignored.
    const Row rows[] = {
        {"JPEG with JFIF", "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00"s, PICTURE_JPEG},
        {"JPEG with Exif",
         "\xFF\xD8\xFF\xE1\x12\x34"
         "Exif\x00\x00"s,
         PICTURE_JPEG},
        {"JPEG start alone", "\xFF\xD8\xFF"s, PICTURE_JPEG},
        {"two bytes of JPEG", "\xFF\xD8"s, PICTURE_NONE},
        {"PNG", "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, PICTURE_PNG},
        {"PNG with its line ends changed", "\x89PNG\n\x1A\n\x00\x00"s, PICTURE_NONE},
        {"GIF 89a", "GIF89a\x10\x00\x10\x00"s, PICTURE_GIF},
        {"GIF 87a", "GIF87a\x01\x00"s, PICTURE_GIF},
        {"GIF of another version", "GIF90a\x01\x00"s, PICTURE_NONE},
        {"WebP", "RIFF\x24\x00\x00\x00WEBPVP8 "s, PICTURE_WEBP},
        {"RIFF wave sound", "RIFF\x24\x00\x00\x00WAVEfmt "s, PICTURE_NONE},
        {"BMP", "BM\x36\x03\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"s, PICTURE_BMP},
        {"text beginning with BM", "BMW cars are here, see"s, PICTURE_NONE},
        {"TIFF little-endian", "II*\x00\x08\x00\x00\x00"s, PICTURE_TIFF},
        {"TIFF big-endian", "MM\x00*\x00\x00\x00\x08"s, PICTURE_TIFF},
        {"BigTIFF", "II+\x00\x08\x00\x00\x00"s, PICTURE_TIFF},
        {"ICO", "\x00\x00\x01\x00\x01\x00\x10\x10"s, PICTURE_ICO},
        {"ICO of no images", "\x00\x00\x01\x00\x00\x00"s, PICTURE_NONE},
        {"cursor", "\x00\x00\x02\x00\x01\x00"s, PICTURE_NONE},
        {"AVIF",
         "\x00\x00\x00\x1C"
         "ftypavif\x00\x00\x00\x00"
         "avifmif1miaf"s,
         PICTURE_AVIF_HEIF},
        {"HEIC",
         "\x00\x00\x00\x18"
         "ftypheic\x00\x00\x00\x00"
         "mif1heic"s,
         PICTURE_AVIF_HEIF},
        {"HEIF by a compatible brand",
         "\x00\x00\x00\x18"
         "ftypXYZ1\x00\x00\x00\x00"
         "mif1miaf"s,
         PICTURE_AVIF_HEIF},
        {"compatible brand outside its box",
         "\x00\x00\x00\x10"
         "ftypmp42\x00\x00\x00\x00"
         "avif"s,
         PICTURE_NONE},
        {"MP4 video",
         "\x00\x00\x00\x18"
         "ftypmp42\x00\x00\x00\x00"
         "isommp42"s,
         PICTURE_NONE},
        {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", PICTURE_SVG},
        {"SVG after its prologue",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\">\r\n<svg>",
         PICTURE_SVG},
        {"SVG after a DOCTYPE with a subset",
         "<!DOCTYPE svg [ <!ENTITY a \"<b>\"> ]>\n<svg\tviewBox=\"0 0 1 1\">", PICTURE_SVG},
        {"element named like SVG", "<svgfont>", PICTURE_NONE},
        {"SVG inside an HTML page", "<!DOCTYPE html><html><body><svg></svg>", PICTURE_NONE},
        {"unfinished comment", "<!-- <svg>", PICTURE_NONE},
        {"HTML error page", "<html><head><title>500</title></head>", PICTURE_NONE},
        {"not-found text", "404 File Not Found", PICTURE_NONE},
        {"JSON", "{\"error\":\"no such picture\"}", PICTURE_NONE},
        {"empty body", "", PICTURE_NONE},
        {"zero bytes", "\x00\x00\x00\x00\x00\x00\x00\x00"s, PICTURE_NONE},
        {"control bytes", "\x1B]0;title\x07\x1B[2J"s, PICTURE_NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PictureTypeOf(row.bytes), row.expected);
        // The yes-or-no answer must follow from the type, so it needs no column of its own.
        EXPECT_EQ(IsPictureStart(row.bytes), row.expected != PICTURE_NONE);
    }
}

}  // namespace
