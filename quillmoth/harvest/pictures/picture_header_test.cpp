// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/picture_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/tool_run.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using quillmoth::PictureHeader;
using quillmoth::PictureHeaderStatus;
using quillmoth::ReadPictureHeader;

// Checks the header reader in two ways: against headers built byte by byte, where each expected
// status and size is written down, and against files made by ImageMagick, where identify supplies
// the size. The builders nest: byte-order helpers feed segments, chunks and bitmap headers, and
// these form whole files whose declared lengths a row may falsify. The RealPictures tests need
// convert and identify on the path and run Make, then the reader, with identify as the judge where
// sizes are compared. The last two tests need neither tool.
std::string Big16(unsigned value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// Low byte first, as GIF, WebP and BMP store numbers. The value must fit 16 bits, since the cast
// drops anything above: 500 (0x01F4) becomes F4 01.
std::string Little16(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// The low half goes first and each half is little-endian itself, so 40 becomes 28 00 00 00.
std::string Little32(std::uint32_t value) {
    return Little16(value & 0xFFFF) + Little16(value >> 16);
}

// High half first, as PNG stores lengths and sizes: 1920 (0x780) becomes 00 00 07 80.
std::string Big32(std::uint32_t value) {
    return Big16(value >> 16) + Big16(value & 0xFFFF);
}

// A JPEG segment: marker and its length, which counts itself and the payload.
std::string Segment(unsigned char marker, const std::string& payload) {
    // An empty payload gives a length of 2, the smallest the reader accepts. The length has 16
    // bits, so a payload may hold 65533 bytes at most. Rows that need a wrong length write their
    // bytes out instead of calling this.
    return "\xFF"s + static_cast<char>(marker) + Big16(static_cast<unsigned>(payload.size() + 2)) +
           payload;
}

// A frame header's payload: precision 8, height, width, one component.
std::string Frame(unsigned width, unsigned height) {
    // Height stands before width, so Frame(640, 480) holds 01 E0 and then 02 80; swapping them
    // would turn every expected JPEG size round. The payload is 9 bytes, which makes a segment
    // length of 11, the number the fill-byte row writes by hand.
    return "\x08"s + Big16(height) + Big16(width) + "\x01\x01\x11\x00"s;
}

const std::string kSoi = "\xFF\xD8"s;
// The s suffix keeps the NUL bytes inside the literal; without it the payload would end after
// "JFIF" instead of being 14 bytes long.
const std::string kApp0 = Segment(0xE0, "JFIF\0\x01\x01\0\0\x01\0\x01\0\0"s);

// `length` is written as given and never computed, which lets a row declare a false one. "CRC!"
// merely fills the checksum's four bytes, as the reader does not check it. The signature takes 8
// bytes, so substr(8) yields the bare chunk to put behind a CgBI chunk, and width and height end
// at byte 24: a cut at 23 loses the last byte of the height.
std::string Png(const std::string& firstChunkType, std::uint32_t length, std::uint32_t width,
                std::uint32_t height) {
    return "\x89PNG\r\n\x1A\n"s + Big32(length) + firstChunkType + Big32(width) + Big32(height) +
           "\x08\x02\x00\x00\x00"s + "CRC!";
}

// The 12 in the RIFF size counts "WEBP", the chunk's type and the chunk's size, 4 bytes each. The
// payload therefore starts at offset 20, where the reader looks for the frame or canvas header.
std::string Webp(const std::string& chunk, const std::string& payload) {
    return "RIFF"s + Little32(static_cast<std::uint32_t>(12 + payload.size())) + "WEBP" + chunk +
           Little32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// `tag` replaces only the first of the tag's three bytes; its lowest bit decides the row, as 0x50
// leaves it clear (a key frame) and 0x51 sets it. Tag, start code and sizes make the 10 bytes the
// reader fetches at once, so a file cut at 28 holds 8 of them and reads as truncated.
std::string Vp8(unsigned tag, const std::string& startCode, unsigned width, unsigned height) {
    return "\x00\x00\x00"s.replace(0, 1, 1, static_cast<char>(tag)) + startCode + Little16(width) +
           Little16(height);
}

// Packs width - 1 into bits 0 to 13, height - 1 into bits 14 to 27 and the version into the top
// three; bit 28 stays clear. Both sides must lie in 1 to 16384, or they would spill into the
// neighbouring field. For 16384 by 1 the bytes after the signature are FF 3F 00 00.
std::string Vp8l(std::uint32_t width, std::uint32_t height, std::uint32_t version) {
    return "\x2F"s + Little32((width - 1) | ((height - 1) << 14) | (version << 29));
}

// The first three bytes of a little-endian 32-bit number are its low 24 bits, which is the field's
// width here. A width of 3000 is stored as 2999 (0xBB7), so B7 0B 00, and the largest side,
// 16777216, as FF FF FF.
std::string Vp8x(std::uint32_t width, std::uint32_t height) {
    const std::string w = Little32(width - 1).substr(0, 3);
    const std::string h = Little32(height - 1).substr(0, 3);
    return "\x10\x00\x00\x00"s + w + h;
}

// `headerSize` is only declared: `header` holds whatever follows that field and must be headerSize
// - 4 bytes long for an honest file. The two may disagree on purpose, as in the row that declares
// 0xFFFFFFFF. With 14 bytes of file header, the size field stands at 14, and an info header's
// width and height at 18 and 22.
std::string Bmp(std::uint32_t headerSize, const std::string& header) {
    return "BM"s + Little32(static_cast<std::uint32_t>(14 + header.size() + 4)) + "\0\0\0\0"s +
           Little32(14 + headerSize) + Little32(headerSize) + header;
}

// Leaves out the header's own size field, which Bmp writes. Those 4 bytes, the 8 for width and
// height and the zeros add up to `headerSize`, which must be at least 12 or the count of zeros
// would wrap. A negative side is stored in two's complement: -768 becomes 00 FD FF FF.
std::string InfoHeader(std::int32_t width, std::int32_t height, std::uint32_t headerSize = 40) {
    std::string rest(headerSize - 12, '\0');
    return Little32(static_cast<std::uint32_t>(width)) +
           Little32(static_cast<std::uint32_t>(height)) + rest;
}

// Turns a status into words so that a failed comparison prints "truncated" rather than a bare
// number. The switch has no default, so a compiler can warn when a status is added without a name
// here.
const char* StatusName(PictureHeaderStatus status) {
    switch (status) {
        case PictureHeaderStatus::kRead:
            return "read";
        case PictureHeaderStatus::kNotPicture:
            return "not a picture";
        case PictureHeaderStatus::kUnsized:
            return "unsized";
        case PictureHeaderStatus::kTruncated:
            return "truncated";
        case PictureHeaderStatus::kMalformed:
            return "malformed";
        case PictureHeaderStatus::kUnreadable:
            return "unreadable";
    }
    return "?";
}

// One table for every outcome that needs no file on disk. Where the status is not kRead, both
// sides are expected to be 0, so a size that leaks out of a rejected header fails as well.
TEST(PictureHeader, HandMadeAndHostileHeaders) {
    struct Row {
        const char* name;
        std::string bytes;
        PictureHeaderStatus status;
        ENUM_PICTURE_TYPE type;
        std::uint32_t width;
        std::uint32_t height;
    };
    using S = PictureHeaderStatus;
    // A run of 100 costs 99 of the reader's allowance for fill bytes, as the first 0xFF opens the
    // marker and is not counted. Two runs in one row use 198 of 65536, while the rows with 70000
    // bytes exceed it.
    const std::string fill(100, '\xFF');
    std::string manyTinySegments = kSoi;
    // Each empty segment is 4 bytes and still counts as one. The reader gives up at marker 4097,
    // before it gets to the valid frame header behind the 4106 segments, so the row expects
    // kMalformed and not 5 by 5.
    for (int i = 0; i < quillmoth::kMaxJpegSegments + 10; ++i) {
        manyTinySegments += Segment(0xEF, "");
    }
    manyTinySegments += Segment(0xC0, Frame(5, 5));
    std::string fewerTinySegments = kSoi;
    // One below the limit, because the frame header counts as a segment too: 4095 empty ones and
    // the frame make exactly 4096, the last count accepted. An off-by-one in the reader's check
    // would fail this row.
    for (int i = 0; i < quillmoth::kMaxJpegSegments - 1; ++i) {
        fewerTinySegments += Segment(0xEF, "");
    }
    fewerTinySegments += Segment(0xC0, Frame(5, 5));
    // Two neighbours often differ only in what is wrong. A length that leads past the end is
    // kTruncated, since more bytes might have followed, whereas one that cannot be true, such as a
    // segment length below 2, is kMalformed. The CgBI row with length 0xFFFFFFFF also checks that
    // the jump is added in 64 bits: in 32 bits, 12 + 0xFFFFFFFF would wrap to 11 and land inside
    // the file.
    const Row rows[] = {
        // JPEG
        {"baseline frame", kSoi + kApp0 + Segment(0xC0, Frame(640, 480)), S::kRead, PICTURE_JPEG,
         640, 480},
        {"progressive frame", kSoi + Segment(0xC2, Frame(1, 65535)), S::kRead, PICTURE_JPEG, 1,
         65535},
        {"arithmetic frame", kSoi + Segment(0xC9, Frame(300, 200)), S::kRead, PICTURE_JPEG, 300,
         200},
        {"lossless frame", kSoi + Segment(0xC3, Frame(7, 9)), S::kRead, PICTURE_JPEG, 7, 9},
        {"tables before the frame are no frame",
         kSoi + Segment(0xC4, Frame(1, 1)) + Segment(0xCC, Frame(2, 2)) +
             Segment(0xC8, Frame(3, 3)) + Segment(0xC0, Frame(40, 30)),
         S::kRead, PICTURE_JPEG, 40, 30},
        {"Exif thumbnail's frame inside APP1 is skipped",
         kSoi + Segment(0xE1, "Exif\0\0"s + kSoi + Segment(0xC0, Frame(160, 120))) +
             Segment(0xC0, Frame(4000, 3000)),
         S::kRead, PICTURE_JPEG, 4000, 3000},
        {"fill bytes before markers",
         kSoi + fill + "\xE0"s + Big16(2) + fill + "\xC0"s + Big16(11) + Frame(8, 6), S::kRead,
         PICTURE_JPEG, 8, 6},
        {"stray bytes between segments", kSoi + kApp0 + "garbage" + Segment(0xC1, Frame(9, 8)),
         S::kRead, PICTURE_JPEG, 9, 8},
        {"restart and TEM markers carry no length",
         kSoi + "\xFF\xD0\xFF\x01"s + Segment(0xC0, Frame(3, 4)), S::kRead, PICTURE_JPEG, 3, 4},
        {"segments up to the limit", fewerTinySegments, S::kRead, PICTURE_JPEG, 5, 5},
        {"more segments than the limit", manyTinySegments, S::kMalformed, PICTURE_JPEG, 0, 0},
        {"only stray bytes after a segment", kSoi + kApp0 + std::string(70000, '\0'), S::kMalformed,
         PICTURE_JPEG, 0, 0},
        {"endless fill bytes", kSoi + std::string(70000, '\xFF'), S::kMalformed, PICTURE_JPEG, 0,
         0},
        {"huge segment length leads past the end", kSoi + "\xFF\xE1\xFF\xFF"s + "short",
         S::kTruncated, PICTURE_JPEG, 0, 0},
        {"segment length of zero", kSoi + "\xFF\xE0\x00\x00"s + Segment(0xC0, Frame(1, 1)),
         S::kMalformed, PICTURE_JPEG, 0, 0},
        {"segment length of one", kSoi + "\xFF\xE0\x00\x01"s + Segment(0xC0, Frame(1, 1)),
         S::kMalformed, PICTURE_JPEG, 0, 0},
        {"frame header too short to hold a size", kSoi + "\xFF\xC0\x00\x07\x08\x00\x10\x00\x10"s,
         S::kMalformed, PICTURE_JPEG, 0, 0},
        {"height of zero (left to a DNL segment)", kSoi + Segment(0xC0, Frame(100, 0)),
         S::kMalformed, PICTURE_JPEG, 0, 0},
        {"width of zero", kSoi + Segment(0xC0, Frame(0, 100)), S::kMalformed, PICTURE_JPEG, 0, 0},
        {"scan before any frame", kSoi + kApp0 + Segment(0xDA, "\x01\x01\x00"s), S::kMalformed,
         PICTURE_JPEG, 0, 0},
        {"end before any frame", kSoi + kApp0 + "\xFF\xD9"s, S::kMalformed, PICTURE_JPEG, 0, 0},
        {"second start", kSoi + kSoi + Segment(0xC0, Frame(1, 1)), S::kMalformed, PICTURE_JPEG, 0,
         0},
        {"cut inside the frame header", kSoi + Segment(0xC0, Frame(640, 480)).substr(0, 8),
         S::kTruncated, PICTURE_JPEG, 0, 0},
        {"cut after the start", kSoi + "\xFF"s, S::kTruncated, PICTURE_JPEG, 0, 0},
        {"cut inside a length", kSoi + "\xFF\xE0\x00"s, S::kTruncated, PICTURE_JPEG, 0, 0},
        // PNG
        {"PNG", Png("IHDR", 13, 1920, 1080), S::kRead, PICTURE_PNG, 1920, 1080},
        {"PNG of the largest size", Png("IHDR", 13, 0x7FFFFFFF, 1), S::kRead, PICTURE_PNG,
         0x7FFFFFFF, 1},
        {"PNG wider than allowed", Png("IHDR", 13, 0x80000000, 1), S::kMalformed, PICTURE_PNG, 0,
         0},
        {"PNG of zero height", Png("IHDR", 13, 10, 0), S::kMalformed, PICTURE_PNG, 0, 0},
        {"PNG whose IHDR has another length", Png("IHDR", 0xFFFFFFF0, 10, 10), S::kMalformed,
         PICTURE_PNG, 0, 0},
        {"PNG whose first chunk is not IHDR", Png("tEXt", 13, 10, 10), S::kMalformed, PICTURE_PNG,
         0, 0},
        {"iPhone PNG with CgBI first",
         "\x89PNG\r\n\x1A\n"s + Big32(4) + "CgBI" + "\x50\x00\x20\x06"s + "CRC!" +
             Png("IHDR", 13, 33, 44).substr(8),
         S::kRead, PICTURE_PNG, 33, 44},
        {"CgBI with a length past the end",
         "\x89PNG\r\n\x1A\n"s + Big32(0xFFFFFFFF) + "CgBI" + Png("IHDR", 13, 33, 44).substr(8),
         S::kTruncated, PICTURE_PNG, 0, 0},
        {"two CgBI chunks",
         "\x89PNG\r\n\x1A\n"s + Big32(0) + "CgBI" + "CRC!" + Big32(0) + "CgBI" + "CRC!" +
             Png("IHDR", 13, 33, 44).substr(8),
         S::kMalformed, PICTURE_PNG, 0, 0},
        {"PNG cut in IHDR", Png("IHDR", 13, 10, 10).substr(0, 23), S::kTruncated, PICTURE_PNG, 0,
         0},
        // GIF
        {"GIF 89a", "GIF89a"s + Little16(500) + Little16(375) + "\xF7\x00\x00"s, S::kRead,
         PICTURE_GIF, 500, 375},
        {"GIF 87a", "GIF87a"s + Little16(65535) + Little16(1), S::kRead, PICTURE_GIF, 65535, 1},
        {"GIF of no width", "GIF89a"s + Little16(0) + Little16(10), S::kMalformed, PICTURE_GIF, 0,
         0},
        {"GIF cut in its screen", "GIF89a\x10\x00\x10"s, S::kTruncated, PICTURE_GIF, 0, 0},
        // WebP
        {"lossy WebP", Webp("VP8 ", Vp8(0x50, "\x9D\x01\x2A", 800, 600)), S::kRead, PICTURE_WEBP,
         800, 600},
        {"lossy WebP's scale bits are no size",
         Webp("VP8 ", Vp8(0x50, "\x9D\x01\x2A", 0xC000 | 320, 0x4000 | 240)), S::kRead,
         PICTURE_WEBP, 320, 240},
        {"lossy WebP that is no key frame", Webp("VP8 ", Vp8(0x51, "\x9D\x01\x2A", 8, 8)),
         S::kMalformed, PICTURE_WEBP, 0, 0},
        {"lossy WebP with a wrong start code", Webp("VP8 ", Vp8(0x50, "\x9D\x01\x2B", 8, 8)),
         S::kMalformed, PICTURE_WEBP, 0, 0},
        {"lossy WebP of zero width", Webp("VP8 ", Vp8(0x50, "\x9D\x01\x2A", 0, 8)), S::kMalformed,
         PICTURE_WEBP, 0, 0},
        {"lossless WebP", Webp("VP8L", Vp8l(16384, 1, 0)), S::kRead, PICTURE_WEBP, 16384, 1},
        {"lossless WebP without its signature", Webp("VP8L", "\x2E" + Vp8l(10, 10, 0).substr(1)),
         S::kMalformed, PICTURE_WEBP, 0, 0},
        {"lossless WebP of another version", Webp("VP8L", Vp8l(10, 10, 1)), S::kMalformed,
         PICTURE_WEBP, 0, 0},
        {"extended WebP", Webp("VP8X", Vp8x(3000, 2000)), S::kRead, PICTURE_WEBP, 3000, 2000},
        {"extended WebP of the widest canvas", Webp("VP8X", Vp8x(16777216, 1)), S::kRead,
         PICTURE_WEBP, 16777216, 1},
        {"extended WebP whose area passes 32 bits", Webp("VP8X", Vp8x(16777216, 16777216)),
         S::kMalformed, PICTURE_WEBP, 0, 0},
        {"WebP beginning with another chunk", Webp("ALPH", std::string(20, '\0')), S::kMalformed,
         PICTURE_WEBP, 0, 0},
        {"WebP cut before its chunk", Webp("VP8 ", "").substr(0, 14), S::kTruncated, PICTURE_WEBP,
         0, 0},
        {"WebP cut in its frame", Webp("VP8 ", Vp8(0x50, "\x9D\x01\x2A", 8, 8)).substr(0, 28),
         S::kTruncated, PICTURE_WEBP, 0, 0},
        // BMP
        {"bitmap with an info header", Bmp(40, InfoHeader(1024, 768)), S::kRead, PICTURE_BMP, 1024,
         768},
        {"top-down bitmap", Bmp(40, InfoHeader(1024, -768)), S::kRead, PICTURE_BMP, 1024, 768},
        {"bitmap with a V5 header", Bmp(124, InfoHeader(5, -7, 124)), S::kRead, PICTURE_BMP, 5, 7},
        {"OS/2 2.x bitmap", Bmp(64, InfoHeader(21, 22, 64)), S::kRead, PICTURE_BMP, 21, 22},
        {"OS/2 2.x bitmap, short header", Bmp(16, InfoHeader(21, 22, 16)), S::kRead, PICTURE_BMP,
         21, 22},
        {"core header bitmap", Bmp(12, Little16(65535) + Little16(3) + "\x01\x00\x18\x00"s),
         S::kRead, PICTURE_BMP, 65535, 3},
        {"bitmap of negative width", Bmp(40, InfoHeader(-5, 5)), S::kMalformed, PICTURE_BMP, 0, 0},
        {"bitmap of the most negative height", Bmp(40, InfoHeader(5, INT32_MIN)), S::kMalformed,
         PICTURE_BMP, 0, 0},
        {"bitmap of zero height", Bmp(40, InfoHeader(5, 0)), S::kMalformed, PICTURE_BMP, 0, 0},
        {"bitmap header of unknown size", Bmp(41, InfoHeader(5, 5, 41)), S::kMalformed, PICTURE_BMP,
         0, 0},
        {"bitmap header of a huge size", Bmp(0xFFFFFFFF, InfoHeader(5, 5)), S::kMalformed,
         PICTURE_BMP, 0, 0},
        {"bitmap cut in its header", Bmp(40, InfoHeader(5, 5)).substr(0, 24), S::kTruncated,
         PICTURE_BMP, 0, 0},
        {"bitmap cut before its header size", Bmp(40, InfoHeader(5, 5)).substr(0, 16),
         S::kTruncated, PICTURE_BMP, 0, 0},
        // Pictures whose size is not read, and what is no picture.
        {"TIFF", "II*\x00\x08\x00\x00\x00"s, S::kUnsized, PICTURE_TIFF, 0, 0},
        {"ICO", "\x00\x00\x01\x00\x01\x00\x10\x10"s, S::kUnsized, PICTURE_ICO, 0, 0},
        {"AVIF", "\x00\x00\x00\x1C"s + "ftypavif\x00\x00\x00\x00"s + "avifmif1miaf", S::kUnsized,
         PICTURE_AVIF_HEIF, 0, 0},
        {"SVG after a long comment", "<!--" + std::string(3000, '-') + " -->\n<svg width=\"10\">",
         S::kUnsized, PICTURE_SVG, 0, 0},
        {"HTML page", "<html><body>404</body></html>", S::kNotPicture, PICTURE_NONE, 0, 0},
        {"empty", "", S::kNotPicture, PICTURE_NONE, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PictureHeader header = ReadPictureHeader(row.bytes);
        // Compared as text, not as pointers, and with EXPECT rather than ASSERT, so one bad row
        // reports all its differences and the rows after it still run.
        EXPECT_STREQ(StatusName(header.status), StatusName(row.status));
        EXPECT_EQ(header.type, row.type);
        EXPECT_EQ(header.width, row.width);
        EXPECT_EQ(header.height, row.height);
    }
}

// Real pictures of every type, made now by ImageMagick, and read back by its identify.
class RealPictures : public testing::Test {
  protected:
    // Fails instead of skipping, so a machine without ImageMagick cannot show these tests as
    // passed. A fatal failure in SetUp also keeps googletest from running the test's body.
    void SetUp() override {
        if (ProgramOnPath("convert").empty() || ProgramOnPath("identify").empty()) {
            GTEST_FAIL() << "ImageMagick's convert and identify are needed "
                            "(scripts/install_deps.sh installs them)";
        }
    }

    // Makes a picture with convert's `arguments`; the last names the output file, in the
    // test's folder, after an optional format prefix ("PNG8:b.png").
    fs::path Make(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"convert"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const std::string last = command.back();
        // The format prefix has to stay in front of the whole path, not of the file name:
        // "PNG8:b.png" becomes "PNG8:", the folder, then "b.png". Without a colon the prefix is
        // empty and the name is used as it is.
        const std::size_t colon = last.find(':');
        const std::string prefix = colon == std::string::npos ? "" : last.substr(0, colon + 1);
        const fs::path path = m_dir / last.substr(prefix.size());
        command.back() = prefix + path.string();
        const ToolResult made = RunTool(command);
        // An ASSERT cannot be used in a function that returns a value. After a failed convert the
        // path is therefore still returned, and the caller's own checks run on a file that may not
        // exist.
        EXPECT_EQ(made.status, 0) << made.err;
        return path;
    }

    // identify's width and height of the picture: its canvas, which for a GIF is the logical
    // screen that all its frames are placed on.
    static std::pair<std::uint32_t, std::uint32_t> Identified(const fs::path& path) {
        // identify prints its format once per frame. The line break keeps an animation's first
        // height from running into the next frame's width; only the first pair is read below. If
        // nothing was printed, both numbers stay 0.
        const ToolResult identified = RunTool({"identify", "-format", "%W %H\n", path.string()});
        EXPECT_EQ(identified.status, 0) << identified.err;
        std::istringstream in(identified.out);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        in >> width >> height;
        return {width, height};
    }

    // Must stay declared before m_dir, which is initialised from it; members are built in the
    // order of their declaration. googletest builds a new fixture for each test.
    CTestTree m_tree;
    const fs::path m_dir = m_tree.Root();
};

// The table gives no sizes: identify is asked for each file, so the reader is measured against
// another program's reading. For the animated GIF that means the canvas its frames are placed on
// and not the 20 by 10 of one frame.
TEST_F(RealPictures, SizesAgreeWithImageMagick) {
    struct Row {
        const char* name;
        std::vector<std::string> convert;  // the last word names the output (format prefix kept)
        ENUM_PICTURE_TYPE type;
        std::string firstChunk;  // WebP: the chunk the file must begin with
    };
    // Short enough for a single JPEG segment (65533 bytes at most), so the reader passes it in one
    // jump, yet far beyond its 4096-byte window, so it has to fill the window again. It also stays
    // under the 70000 bytes tried below, so cuts on both sides of the frame header are covered.
    const std::string longComment(60000, 'c');  // pushes the frame header past the first reads
    const Row rows[] = {
        {"baseline JPEG", {"-size", "123x45", "gradient:red-blue", "a.jpg"}, PICTURE_JPEG, ""},
        {"progressive JPEG",
         {"-size", "321x54", "gradient:", "-interlace", "JPEG", "b.jpg"},
         PICTURE_JPEG,
         ""},
        {"grey JPEG",
         {"-size", "17x1", "gradient:", "-colorspace", "Gray", "c.jpg"},
         PICTURE_JPEG,
         ""},
        {"CMYK JPEG with an Adobe segment",
         {"-size", "64x64", "gradient:", "-colorspace", "CMYK", "d.jpg"},
         PICTURE_JPEG,
         ""},
        {"JPEG behind a 60000-byte comment",
         {"-size", "99x77", "gradient:", "-set", "comment", longComment, "e.jpg"},
         PICTURE_JPEG,
         ""},
        // ImageMagick's policy allows 16384 columns at most: larger sizes are hand-made above.
        {"JPEG of 16000 columns", {"-size", "16000x1", "xc:navy", "f.jpg"}, PICTURE_JPEG, ""},
        {"truecolour PNG", {"-size", "70x30", "gradient:", "PNG24:a.png"}, PICTURE_PNG, ""},
        {"palette PNG", {"-size", "31x13", "gradient:", "PNG8:b.png"}, PICTURE_PNG, ""},
        {"16-bit interlaced PNG",
         {"-size", "9x300", "gradient:", "-interlace", "PNG", "PNG48:c.png"},
         PICTURE_PNG,
         ""},
        {"PNG of 16000 columns", {"-size", "16000x1", "xc:red", "d.png"}, PICTURE_PNG, ""},
        {"GIF", {"-size", "37x21", "gradient:", "a.gif"}, PICTURE_GIF, ""},
        {"GIF 87a", {"-size", "12x34", "xc:green", "GIF87:b.gif"}, PICTURE_GIF, ""},
        {"animated GIF on a larger screen",
         {"-size", "20x10", "xc:red", "-size", "20x10", "xc:blue", "-set", "page", "50x40+5+5",
          "c.gif"},
         PICTURE_GIF,
         ""},
        {"lossy WebP", {"-size", "300x200", "gradient:", "a.webp"}, PICTURE_WEBP, "VP8 "},
        {"lossless WebP",
         {"-size", "257x3", "gradient:", "-define", "webp:lossless=true", "b.webp"},
         PICTURE_WEBP,
         "VP8L"},
        {"WebP with alpha",
         {"-size", "41x43", "gradient:", "-alpha", "set", "-channel", "A", "-evaluate", "set",
          "50%", "+channel", "c.webp"},
         PICTURE_WEBP,
         "VP8X"},
        {"WebP of 16000 columns", {"-size", "16000x2", "xc:red", "d.webp"}, PICTURE_WEBP, "VP8 "},
        {"bitmap with a V5 header", {"-size", "30x20", "gradient:", "BMP:a.bmp"}, PICTURE_BMP, ""},
        {"bitmap with an info header",
         {"-size", "33x2", "gradient:", "BMP3:b.bmp"},
         PICTURE_BMP,
         ""},
        {"bitmap with a core header",
         {"-size", "5x300", "gradient:", "BMP2:c.bmp"},
         PICTURE_BMP,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = Make(row.convert);
        const std::string bytes = ReadFile(path);
        // Proves that the encoder chose the chunk the row is meant for. Otherwise a lossless row
        // could quietly turn into a second lossy one and still pass, leaving a branch of the
        // reader untried.
        if (!row.firstChunk.empty()) {
            // substr throws when its start lies past the end, so a file too short for the chunk's
            // type must stop the test here.
            ASSERT_GE(bytes.size(), 16u);
            EXPECT_EQ(bytes.substr(12, 4), row.firstChunk);
        }
        const auto [width, height] = Identified(path);
        // A width of 0 means that identify gave no answer, and there is nothing to compare with.
        ASSERT_GT(width, 0u);
        const PictureHeader header = quillmoth::ReadPictureHeaderOfFile(path);
        EXPECT_STREQ(StatusName(header.status), "read");
        EXPECT_EQ(header.type, row.type);
        EXPECT_EQ(header.width, width);
        EXPECT_EQ(header.height, height);
        // The same file once more through the in-memory overload, whose bytes come from the string
        // and not from a stream.
        EXPECT_EQ(ReadPictureHeader(bytes).width, width);

        // Every beginning of the file reads as cut short or as the same size, never as another.
        const std::size_t longest = std::min<std::size_t>(bytes.size(), 70000);
        // Tries each length up to 300, then every 97th, which keeps even the longest file to about
        // a thousand readings. The full length is not among them; the check above has covered it.
        for (std::size_t length = 0; length < longest; length += length < 300 ? 1 : 97) {
            const PictureHeader part = ReadPictureHeader(std::string_view(bytes).substr(0, length));
            if (part.status == PictureHeaderStatus::kRead) {
                ASSERT_EQ(part.width, width) << length;
                ASSERT_EQ(part.height, height) << length;
            } else if (part.status != PictureHeaderStatus::kNotPicture || length >= 14) {
                // Fewer than 14 bytes may be too few to tell the type and may read as no picture.
                // From there on the type must be known, and a missing size must be blamed on the
                // cut: kMalformed here would mean that the reader condemns a good file for being
                // incomplete. ASSERT stops at the first bad length, which is printed, instead of
                // reporting hundreds.
                ASSERT_STREQ(StatusName(part.status), "truncated") << length;
            }
        }
    }
}

// Takes a bitmap that convert made and changes nothing but the sign of its height, so identify and
// the reader judge the same file.
TEST_F(RealPictures, TopDownBitmapReadsAsImageMagickReadsIt) {
    const fs::path path = Make({"-size", "19x11", "gradient:", "BMP3:up.bmp"});
    std::string bytes = ReadFile(path);
    // The four bytes replaced next are 22 to 25, so the file must hold at least 26.
    ASSERT_GE(bytes.size(), 26u);
    // Rows stored top-down: the height's sign flips (ImageMagick writes bottom-up).
    bytes.replace(22, 4, Little32(static_cast<std::uint32_t>(-11)));
    const fs::path topDown = m_dir / "down.bmp";
    ASSERT_TRUE(WriteFile(topDown, bytes));
    const auto [width, height] = Identified(topDown);
    const PictureHeader header = quillmoth::ReadPictureHeaderOfFile(topDown);
    EXPECT_STREQ(StatusName(header.status), "read");
    EXPECT_EQ(header.width, width);
    EXPECT_EQ(header.height, height);
    // Pins the magnitude itself, so the test does not rest on identify alone.
    EXPECT_EQ(header.height, 11u);
}

// These types are recognised by their first bytes and then take the reader's default branch, which
// keeps the type and reports kUnsized. The type name is checked on the value the reader returned,
// as a caller would use it.
TEST_F(RealPictures, TypesWithoutSizeAreNamedButNotSized) {
    struct Row {
        const char* name;
        std::vector<std::string> convert;
        ENUM_PICTURE_TYPE type;
        const char* typeName;
    };
    const Row rows[] = {
        {"TIFF", {"-size", "10x10", "xc:red", "a.tif"}, PICTURE_TIFF, "tiff"},
        {"icon", {"-size", "16x16", "xc:red", "a.ico"}, PICTURE_ICO, "ico"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PictureHeader header = quillmoth::ReadPictureHeaderOfFile(Make(row.convert));
        EXPECT_STREQ(StatusName(header.status), "unsized");
        EXPECT_EQ(header.type, row.type);
        EXPECT_EQ(quillmoth::PictureTypeName(header.type), row.typeName);
    }
}

// Separates a file that gives no bytes because of an error from one that has none. A missing file
// fails on opening.
TEST(PictureHeaderOfFile, FilesThatCannotBeReadSaySo) {
    const CTestTree tree;
    const fs::path dir = tree.Root();
    EXPECT_STREQ(StatusName(quillmoth::ReadPictureHeaderOfFile(dir / "missing.jpg").status),
                 "unreadable");
    // For a folder it may depend on the platform whether opening or the first read fails; the
    // reader reports both as kUnreadable.
    EXPECT_STREQ(StatusName(quillmoth::ReadPictureHeaderOfFile(dir).status), "unreadable");
    // An empty file opens, and reading it only meets the end, which does not set the stream's bad
    // bit. No bytes match no type, hence "not a picture".
    ASSERT_TRUE(WriteFile(dir / "empty.jpg", ""));
    EXPECT_STREQ(StatusName(quillmoth::ReadPictureHeaderOfFile(dir / "empty.jpg").status),
                 "not a picture");
}

// Holds a row for each case of PictureTypeName's switch. A type added there needs one here, as
// nothing makes the table follow the enum.
TEST(PictureTypeName, NamesEveryType) {
    struct Row {
        ENUM_PICTURE_TYPE type;
        const char* name;
    };
    const Row rows[] = {{PICTURE_JPEG, "jpeg"}, {PICTURE_PNG, "png"},        {PICTURE_GIF, "gif"},
                        {PICTURE_WEBP, "webp"}, {PICTURE_BMP, "bmp"},        {PICTURE_TIFF, "tiff"},
                        {PICTURE_ICO, "ico"},   {PICTURE_AVIF_HEIF, "heif"}, {PICTURE_SVG, "svg"},
                        {PICTURE_NONE, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The function returns a string_view, so this compares characters and not addresses;
        // PICTURE_NONE must give an empty name.
        EXPECT_EQ(quillmoth::PictureTypeName(row.type), row.name);
    }
}

}  // namespace
