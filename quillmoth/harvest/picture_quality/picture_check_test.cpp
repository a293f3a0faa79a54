// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_quality/picture_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmoth/harvest/picture_quality/perceptual_hash.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/made_pictures.h"

namespace {

namespace fs = std::filesystem;
using quillmoth::CheckPicture;
using quillmoth::HashDistance;
using quillmoth::PictureCheck;

constexpr int kDefaultDistance = 6;

using testing_support::ReadFile;

void Write(const fs::path& file, const std::string& bytes) {
    ASSERT_TRUE(testing_support::WriteFile(file, bytes));
}

class PictureCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::CanMakePictures()) {
            GTEST_FAIL() << "ImageMagick's convert is needed (scripts/install_deps.sh)";
        }
        m_vecSources = testing_support::MakeDistinctPictures(fs::path(m_clsTree.Root()));
        ASSERT_FALSE(m_vecSources.empty());
    }

    testing_support::CTestTree m_clsTree;
    std::vector<fs::path> m_vecSources;
};

// Every copy a harvest meets of one picture (another size, another encoding, a few per cent cut
// off its edges) stays within the default distance of the picture it was made from.
TEST_F(PictureCheckTest, NearCopiesStayWithinTheDefaultDistance) {
    int widest = 0;
    for (const fs::path& source : m_vecSources) {
        const PictureCheck first = CheckPicture(source);
        ASSERT_TRUE(first.decoded) << source << ": " << first.reason;
        for (const auto& variant : testing_support::NearCopyVariants()) {
            SCOPED_TRACE(source.stem().string() + " " + variant.name);
            const fs::path copy = testing_support::MakeVariant(source, variant);
            ASSERT_FALSE(copy.empty());
            const PictureCheck second = CheckPicture(copy);
            ASSERT_TRUE(second.decoded) << second.reason;
            const int distance = HashDistance(*first.perceptualHash, *second.perceptualHash);
            widest = std::max(widest, distance);
            EXPECT_LE(distance, kDefaultDistance);
        }
    }
    std::printf("widest distance of a near copy: %d bits\n", widest);
}

// A JPEG stored sideways with an EXIF orientation that turns it upright hashes as the upright
// picture, and keeps its stored size.
TEST_F(PictureCheckTest, AJpegIsTurnedAsItsOrientationTagSays) {
    const fs::path& source = m_vecSources.front();
    const fs::path stored =
        testing_support::MakeVariant(source, {"stored-sideways", {"-rotate", "270"}, "jpg"});
    ASSERT_FALSE(stored.empty());
    // APP1 right after the start of image: "Exif", a big-endian TIFF block whose one entry is
    // the orientation (SHORT, 6: turn right to see it).
    const std::string exif(
        "Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    const std::string bytes = ReadFile(stored);
    const auto length = static_cast<char>(exif.size() + 2);
    const fs::path turned = fs::path(m_clsTree.Root()) / "turned.jpg";
    Write(turned,
          bytes.substr(0, 2) + "\xFF\xE1" + std::string{'\0', length} + exif + bytes.substr(2));
    const PictureCheck upright = CheckPicture(source);
    const PictureCheck sideways = CheckPicture(stored);
    const PictureCheck check = CheckPicture(turned);
    ASSERT_TRUE(check.decoded) << check.reason;
    EXPECT_LE(HashDistance(*upright.perceptualHash, *check.perceptualHash), kDefaultDistance);
    EXPECT_GT(HashDistance(*upright.perceptualHash, *sideways.perceptualHash), kDefaultDistance);
    EXPECT_EQ(check.width, sideways.width);
    EXPECT_EQ(check.height, sideways.height);
}

// Cropping moves the hash fastest: 2 % off each edge stays within 12 bits, which
// --near-dedup=12 reaches while different pictures stay twice as far apart.
TEST_F(PictureCheckTest, LargerCropsNeedALargerDistance) {
    for (const fs::path& source : m_vecSources) {
        SCOPED_TRACE(source.stem().string());
        const fs::path copy =
            testing_support::MakeVariant(source, testing_support::CroppedMoreVariant());
        ASSERT_FALSE(copy.empty());
        const PictureCheck first = CheckPicture(source);
        const PictureCheck second = CheckPicture(copy);
        ASSERT_TRUE(first.decoded && second.decoded);
        EXPECT_LE(HashDistance(*first.perceptualHash, *second.perceptualHash), 12);
    }
}

// Different pictures lie well apart: every pair of source pictures differs in more than twice the
// default distance, so that no chain of two near copies joins them.
TEST_F(PictureCheckTest, DifferentPicturesStayApart) {
    std::vector<std::uint64_t> hashes;
    for (const fs::path& source : m_vecSources) {
        const PictureCheck check = CheckPicture(source);
        ASSERT_TRUE(check.decoded) << source << ": " << check.reason;
        hashes.push_back(*check.perceptualHash);
    }
    int nearest = 64;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        for (std::size_t j = i + 1; j < hashes.size(); ++j) {
            SCOPED_TRACE(m_vecSources[i].stem().string() + " against " +
                         m_vecSources[j].stem().string());
            const int distance = HashDistance(hashes[i], hashes[j]);
            nearest = std::min(nearest, distance);
            EXPECT_GT(distance, 2 * kDefaultDistance);
        }
    }
    std::printf("nearest pair of different pictures: %d bits\n", nearest);
}

// The true size, for every type libvips reads, including those whose header the harvest's own
// reader does not size.
TEST_F(PictureCheckTest, ReadsTheTrueSizeOfEveryType) {
    const fs::path& source = m_vecSources.front();  // 640x480
    for (const char* extension : {"jpg", "png", "gif", "webp", "tiff", "bmp", "ico"}) {
        SCOPED_TRACE(extension);
        const fs::path file = fs::path(m_clsTree.Root()) / (std::string("sized.") + extension);
        ASSERT_TRUE(testing_support::MakePicture({source.string(), "-resize", "200x150!"}, file));
        const PictureCheck check = CheckPicture(file);
        ASSERT_TRUE(check.decoded) << check.reason;
        EXPECT_EQ(check.width, 200u);
        EXPECT_EQ(check.height, 150u);
    }
    const fs::path svg = fs::path(m_clsTree.Root()) / "drawing.svg";
    Write(svg,
          "<svg xmlns='http://www.w3.org/2000/svg' width='320' height='90'>"
          "<rect width='320' height='90' fill='teal'/><circle cx='40' cy='45' r='30'/></svg>");
    const PictureCheck check = CheckPicture(svg);
    ASSERT_TRUE(check.decoded) << check.reason;
    EXPECT_EQ(check.width, 320u);
    EXPECT_EQ(check.height, 90u);
}

// Bodies that begin like a picture but are none: each fails with libvips's reason.
TEST_F(PictureCheckTest, RefusesBrokenBodies) {
    const fs::path jpeg = fs::path(m_clsTree.Root()) / "whole.jpg";
    ASSERT_TRUE(testing_support::MakePicture({m_vecSources.front().string()}, jpeg));
    const fs::path png = fs::path(m_clsTree.Root()) / "whole.png";
    ASSERT_TRUE(testing_support::MakePicture({m_vecSources.front().string()}, png));
    const std::string jpegBytes = ReadFile(jpeg);
    const std::string pngBytes = ReadFile(png);
    std::string scrambled = jpegBytes;
    for (std::size_t i = 2000; i + 2 < scrambled.size(); ++i) {
        scrambled[i] = static_cast<char>((i * 131 + 7) & 0xFF);  // the scan data only
    }
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
    } rows[] = {
        {"JPEG cut short by a lying server", "cut.jpg", jpegBytes.substr(0, jpegBytes.size() / 2)},
        {"JPEG with its scan overwritten", "scrambled.jpg", scrambled},
        {"PNG cut short", "cut.png", pngBytes.substr(0, pngBytes.size() / 3)},
        {"JPEG header alone", "header.jpg", jpegBytes.substr(0, 600)},
        {"text named as a picture", "page.jpg", "<html><body>not found</body></html>"},
        {"empty file", "empty.png", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = fs::path(m_clsTree.Root()) / row.file;
        Write(file, row.bytes);
        const PictureCheck check = CheckPicture(file);
        EXPECT_FALSE(check.decoded);
        EXPECT_FALSE(check.reason.empty());
        EXPECT_FALSE(check.perceptualHash.has_value());
    }
    EXPECT_TRUE(CheckPicture(jpeg).decoded);
    EXPECT_FALSE(CheckPicture(fs::path(m_clsTree.Root()) / "missing.jpg").decoded);
}

TEST(PerceptualHashText, RoundTripsAndRefusesOtherText) {
    EXPECT_EQ(quillmoth::PerceptualHashHex(0x0123456789abcdefULL), "0123456789abcdef");
    EXPECT_EQ(quillmoth::ParsePerceptualHash("0123456789ABCDEF"), 0x0123456789abcdefULL);
    for (const char* bad : {"", "0123456789abcde", "0123456789abcdef0", "0123456789abcdeg"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(quillmoth::ParsePerceptualHash(bad).has_value());
    }
}

}  // namespace
