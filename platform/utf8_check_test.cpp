// SPDX-License-Identifier: MIT
#include "platform/utf8_check.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/tool_run.h"

using namespace platform;

using namespace testing_support;

namespace {

using namespace std::string_literals;

// Python's strict UTF-8 decoder as the oracle: the offset of the first bad byte, or -1.
long long PythonBadOffset(const std::string& bytes) {
    // The bytes travel as hex because a command-line argument cannot hold a zero byte: "a\0b" is
    // passed as 610062.
    std::string hex;
    for (const unsigned char byte : bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        // High half first, the order bytes.fromhex reads: 0xF0 becomes "f0".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    const ToolResult result = RunTool({"python3", "-c",
                                       "import sys\n"
                                       "try:\n"
                                       "    bytes.fromhex(sys.argv[1]).decode('utf-8')\n"
                                       "    print(-1)\n"
                                       "except UnicodeDecodeError as e:\n"
                                       "    print(e.start)\n",
                                       hex});
    EXPECT_EQ(result.status, 0) << result.err;
    // stoll stops at the newline that print adds, so "-1\n" reads as -1.
    return std::stoll(result.out);
}

TEST(IsWellFormedUtf8, AgreesWithPythonsStrictDecoder) {
    struct Row {
        const char* name;
        std::string bytes;
        long long badOffset;  // -1: well-formed
    };
    const Row rows[] = {
        {"empty", "", -1},
        {"ASCII", "cat", -1},
        {"Chinese", "树莓派", -1},
        {"four-byte character", "a\xF0\x9F\x90\x88", -1},
        {"largest character", "\xF4\x8F\xBF\xBF", -1},
        {"zero byte", "a\0b"s, -1},
        {"byte order mark", "\xEF\xBB\xBFx", -1},
        {"stray continuation byte", "ab\x80", 2},
        {"GBK bytes", "\xCA\xF7\xDD\xAE", 0},
        {"cut short at the end", "ok\xE6\xA0", 2},
        {"cut short before ASCII", "\xE6\xA0x", 0},
        {"overlong slash", "\xC0\xAF", 0},
        {"overlong three-byte zero", "x\xE0\x80\x80", 1},
        {"surrogate", "\xED\xA0\x80", 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"FE and FF", "\xFE\xFF", 0},
        {"good then bad", "树\xFF", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected offset is checked against Python first, and a mismatch ends the test, so a
        // wrong row is not blamed on IsWellFormedUtf8.
        ASSERT_EQ(PythonBadOffset(row.bytes), row.badOffset);
        // A value no row expects as an offset. It shows whether the function wrote to badOffset at
        // all.
        std::size_t badOffset = 12345;
        EXPECT_EQ(IsWellFormedUtf8(row.bytes.data(), row.bytes.size(), &badOffset),
                  row.badOffset < 0);
        // Well-formed input must leave the 12345 in place. For "good then bad" the character takes
        // three bytes, so the bad 0xFF is at offset 3.
        EXPECT_EQ(badOffset, row.badOffset < 0 ? 12345u : static_cast<std::size_t>(row.badOffset));
    }
}

}  // namespace
