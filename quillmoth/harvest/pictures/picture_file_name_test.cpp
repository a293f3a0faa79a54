// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/pictures/picture_file_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/picture_bytes.h"
#include "testing/wide_text.h"

using namespace quillmoth;
using namespace std::string_literals;
using testing_support::U8;

namespace {

// Checks that a saved picture gets the extension its bytes call for and that a name already
// carrying one is left alone. The first test compares the two name helpers with fixed answers and
// touches no file. The second writes each row's body to disk, lets NameByPictureType work on it,
// then compares the result, both strings and what is on disk, so that a rename reported but not
// done, or done but not reported, fails.
TEST(PictureFileName, ExtensionsOfTheTypes) {
    struct Row {
        const char* name;
        ENUM_PICTURE_TYPE type;
        std::string firstBytes;
        const char* expected;
    };
    const Row rows[] = {
        {"jpeg", PICTURE_JPEG, "", ".jpg"},
        {"tiff", PICTURE_TIFF, "", ".tif"},
        {"avif brand", PICTURE_AVIF_HEIF,
         "\x00\x00\x00\x1C"
         "ftypavif"s,
         ".avif"},
        {"heic brand", PICTURE_AVIF_HEIF,
         "\x00\x00\x00\x18"
         "ftypheic"s,
         ".heic"},
        {"no brand", PICTURE_AVIF_HEIF, "", ".heic"},
        {"svg", PICTURE_SVG, "", ".svg"},
        {"none", PICTURE_NONE, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PictureExtension(row.type, row.firstBytes), row.expected);
    }
    EXPECT_TRUE(HasPictureExtension(u"a.JPEG"));
    EXPECT_TRUE(HasPictureExtension(u"x.webp"));
    // Each of these names falls short in its own way: no dot at all, a dot before an extension
    // that is no picture's, and a picture extension's letters without the dot.
    EXPECT_FALSE(HasPictureExtension(u"proxy"));
    EXPECT_FALSE(HasPictureExtension(u"photo.php"));
    EXPECT_FALSE(HasPictureExtension(u"jpg"));
}

TEST(PictureFileName, ASavedPictureWithoutExtensionIsNamedByItsType) {
    testing_support::CTestTree tree;
    struct Row {
        const char* name;
        const char* fileName;  // saved as "1_<fileName>"
        std::string body;
        bool renamed;
        const char* finalName;
    };
    const Row rows[] = {
        {"png without extension", "proxy", testing_support::PngOfSize(4, 4), true, "proxy.png"},
        {"gif behind a script name", "show.php", "GIF89a\x01\x00\x01\x00"s, true, "show.php.gif"},
        {"picture extension kept", "a.jpg", testing_support::PngOfSize(4, 4), false, "a.jpg"},
        {"no picture at all", "page", "<html>no</html>", false, "page"},
        {"name taken already", "taken", "\xFF\xD8\xFF\xE0"s, false, "taken"},
    };
    // Must exist before the loop: the "taken" row's body begins as a JPEG, so its new name would
    // be 1_taken.jpg, and finding that name in use has to leave both files as they were.
    ASSERT_TRUE(testing_support::WriteFile(tree.Path("1_taken.jpg"), "earlier"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string saved = tree.Path(std::string("1_") + row.fileName);
        ASSERT_TRUE(testing_support::WriteFile(saved, row.body));
        CStringW path(testing_support::Wide(saved));
        CStringW fileName(testing_support::Wide(row.fileName));
        EXPECT_EQ(NameByPictureType(path, fileName), row.renamed);
        EXPECT_EQ(U8(fileName), row.finalName);
        EXPECT_EQ(U8(path), tree.Path(std::string("1_") + row.finalName));
        EXPECT_EQ(testing_support::ReadFile(U8(path)), row.body);
        // The old name is gone exactly when a rename is expected; a copy left behind as "1_proxy"
        // would pass the checks above and fail here.
        EXPECT_EQ(std::filesystem::exists(saved), !row.renamed);
    }
    EXPECT_EQ(testing_support::ReadFile(tree.Path("1_taken.jpg")), "earlier");
}

}  // namespace
