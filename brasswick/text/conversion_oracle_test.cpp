// The conversions checked against an independent implementation: glibc's iconv, over many
// generated strings.

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "brasswick.h"

namespace {

std::string Iconv(const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv_open " << from << " -> " << to;
        return {};
    }
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<std::size_t>(-1));
    output.resize(output.size() - outLeft);
    return output;
}

// Text like the engines' pages: ASCII, common CJK, CJK punctuation, Latin-1 letters and now and
// then a character beyond the BMP. Ranges where GB18030 editions differ (PUA) are left out.
std::string RandomUtf8(std::mt19937& rng, std::size_t characters) {
    std::uniform_int_distribution<int> kind(0, 9);
    std::u32string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const int k = kind(rng);
        char32_t cp = 0;
        if (k < 4) {
            cp = std::uniform_int_distribution<char32_t>(0x20, 0x7E)(rng);
        } else if (k < 8) {
            cp = std::uniform_int_distribution<char32_t>(0x4E00, 0x9FA5)(rng);
        } else if (k == 8) {
            cp = std::uniform_int_distribution<char32_t>(0x3001, 0x3011)(rng);
        } else {
            cp = std::uniform_int_distribution<char32_t>(0x1F600, 0x1F64F)(rng);
        }
        text += cp;
    }
    return Iconv("UTF-8", "UTF-32LE",
                 std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4));
}

TEST(ConversionOracle, Utf8ToAnsiAndBackAgreeWithIconv) {
    std::mt19937 rng(20161);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::string utf8 = RandomUtf8(rng, 1 + static_cast<std::size_t>(round) * 7);
        const std::string expected = Iconv("GB18030", "UTF-8", utf8);

        std::vector<char> destination(2 * utf8.size(), '\0');
        DWORD count = 0;
        ASSERT_EQ(
            UTF8ToChar(utf8.data(), static_cast<DWORD>(utf8.size()), destination.data(), &count),
            ERROR_SUCCESS);
        ASSERT_EQ(std::string(destination.data(), count), expected);

        CStringA back;
        ASSERT_EQ(CharToUTF8String(expected.c_str(), &back), ERROR_SUCCESS);
        ASSERT_EQ(back.Str(), utf8);

        CStringW wide;
        ASSERT_EQ(UTF8ToUnicodeString(utf8.c_str(), &wide), ERROR_SUCCESS);
        const std::string utf16 = Iconv("UTF-16LE", "UTF-8", utf8);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(wide.GetString()),
                              2 * static_cast<std::size_t>(wide.GetLength())),
                  utf16);
    }
}

}  // namespace
