// SPDX-License-Identifier: MIT
#include "quillmoth/cli/keyword_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "testing/file_contents.h"
#include "testing/file_tree.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

using namespace std::string_literals;
using quillmoth::ListedKeyword;

// Exercises the path from a keywords file to one machine's share: parsing text, reading files and
// streams, parsing K/N, and dividing the keywords. This helper joins each keyword and its line
// number as "text@line", so one comparison covers both. The reading tests use real files, a folder
// and pipes, because the reader must cope with sources that have no size. The sharding test parses
// its own text first, so it depends on the line numbers the parser records.
std::vector<std::string> Texts(const std::vector<ListedKeyword>& keywords) {
    std::vector<std::string> texts;
    for (const ListedKeyword& keyword : keywords) {
        texts.push_back(keyword.text + "@" + std::to_string(keyword.line));
    }
    return texts;
}

TEST(ParseKeywordList, OneKeywordALine) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> keywords;  // text@line
    };
    const Row rows[] = {
        {"plain lines", "猫\n树莓派\nred car\n", {"猫@1", "树莓派@2", "red car@3"}},
        {"no line end at the end", "a\nb", {"a@1", "b@2"}},
        {"CR LF line ends", "a\r\nb\r\n", {"a@1", "b@2"}},
        {"byte order mark", "\xEF\xBB\xBF猫\n狗\n", {"猫@1", "狗@2"}},
        {"blank lines and blanks around", "\n  a  \n\t\n \tb c\t\r\n\n", {"a@2", "b c@4"}},
        {"comments",
         "# animals\ncat\n  # indented comment\ndog # not a comment\n",
         {"cat@2", "dog # not a comment@4"}},
        {"a lone CR stays inside", "a\rb\n", {"a\rb@1"}},
        {"empty file", "", {}},
        {"only comments", "# a\n#b\n", {}},
        {"a byte order mark alone", "\xEF\xBB\xBF", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ListedKeyword> keywords;
        std::string error;
        ASSERT_TRUE(quillmoth::ParseKeywordList(row.text, &keywords, &error)) << error;
        EXPECT_EQ(Texts(keywords), row.keywords);
    }
}

TEST(ParseKeywordList, RefusesLinesThatWouldBeMangled) {
    struct Row {
        const char* name;
        std::string text;
        const char* error;
    };
    const Row rows[] = {
        {"GBK text", "cat\n\n\xCA\xF7\xDD\xAE\n", "关键字文件第3行不是 UTF-8 文本"},
        {"bytes cut short", "猫\n\xE7\x8C\n", "关键字文件第2行不是 UTF-8 文本"},
        {"a bad comment too", "# \xFF\n", "关键字文件第1行不是 UTF-8 文本"},
        {"zero byte", "ok\na\0b\n"s, "关键字文件第2行含有零字节"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ListedKeyword> keywords;
        std::string error;
        EXPECT_FALSE(quillmoth::ParseKeywordList(row.text, &keywords, &error));
        EXPECT_EQ(error, row.error);
    }
}

TEST(ReadKeywordList, ReadsTheFileOrSaysWhyNot) {
    const CTestTree tree;
    ASSERT_TRUE(WriteFile(tree.Path("words.txt"), "# list\r\n猫\r\n狗\r\n"));
    std::vector<ListedKeyword> keywords;
    std::string error;
    ASSERT_TRUE(quillmoth::ReadKeywordList(tree.Path("words.txt"), &keywords, &error)) << error;
    EXPECT_EQ(Texts(keywords), (std::vector<std::string>{"猫@2", "狗@3"}));

    // One byte over the limit, the smallest size that must be refused; a sparse file has that size
    // without the data being written out.
    tree.SparseFile("huge.txt", quillmoth::kMaxKeywordsFileBytes + 1);
    tree.Folder("folder.txt");
    struct Row {
        const char* name;
        std::string file;
        std::string error;
    };
    // The folder can be opened for reading, but reading from it fails, so this row takes the path
    // through the read error, whereas the missing file fails at the open.
    const Row rows[] = {
        {"missing", tree.Path("missing.txt"),
         "关键字文件无法读取：" + tree.Path("missing.txt") + "，原因是：系统找不到指定的文件。"},
        {"a folder", tree.Path("folder.txt"), "关键字文件无法读取：" + tree.Path("folder.txt")},
        {"too large", tree.Path("huge.txt"),
         "关键字文件过大：" + tree.Path("huge.txt") + "（最多 16 MiB）"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(quillmoth::ReadKeywordList(row.file, &keywords, &error));
        // Only the start is compared, as long as the expected text, so the folder row can leave
        // out the system's reason.
        EXPECT_EQ(error.substr(0, row.error.size()), row.error);
        // The list still held two keywords from the successful read above, so this shows that a
        // failed read empties it.
        EXPECT_TRUE(keywords.empty());
    }
}

namespace {

// A pipe's read end whose writer has written `text` and closed; -1 when no pipe can be made.
int PipeHolding(const std::string& text) {
    // ends[0] is the read end, ends[1] the write end. On success the caller owns the read end and
    // must close it.
    int ends[2];
    if (::pipe(ends) != 0) {
        return -1;
    }
    // Nobody reads yet, so the text must fit the pipe's buffer or this write would block for good;
    // keep the texts short.
    const bool written =
        ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        return -1;
    }
    return ends[0];
}

}  // namespace

// Both ways of naming a stream are tried: a path under /dev/fd, which the reader opens itself, and
// "-", for which it uses the process's standard input.
TEST(ReadKeywordList, ReadsAnyStreamToItsEnd) {
    // A pipe has no size: /dev/fd/N stands for <(...), "-" for standard input.
    const int named = PipeHolding("猫\n# skipped\n狗\n");
    ASSERT_GE(named, 0);
    std::vector<ListedKeyword> keywords;
    std::string error;
    EXPECT_TRUE(quillmoth::ReadKeywordList("/dev/fd/" + std::to_string(named), &keywords, &error))
        << error;
    EXPECT_EQ(Texts(keywords), (std::vector<std::string>{"猫@1", "狗@3"}));
    ::close(named);

    const int input = PipeHolding("银杏\r\n");
    ASSERT_GE(input, 0);
    // The real standard input is kept aside, since dup2 replaces it for the whole test process.
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(::dup2(input, STDIN_FILENO), STDIN_FILENO);
    // The result is held back until standard input is restored, so the process has its own input
    // again before anything is judged.
    const bool read = quillmoth::ReadKeywordList(quillmoth::kStandardInputName, &keywords, &error);
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(input);
    EXPECT_TRUE(read) << error;
    EXPECT_EQ(Texts(keywords), (std::vector<std::string>{"银杏@1"}));
}

TEST(ParseKeywordShard, TakesKOfN) {
    struct Row {
        const char* text;
        bool accepted;
        int part;
        int parts;
    };
    // The refused rows cover each rule in turn: K below 1, K above N, N above the limit, signs,
    // blanks, a second slash, an empty side, no slash. "07/10" is accepted because leading zeros
    // are still digits; the row of nines fails on its length of 11 digits.
    const Row rows[] = {
        {"1/1", true, 1, 1},
        {"3/4", true, 3, 4},
        {"4/4", true, 4, 4},
        {"07/10", true, 7, 10},
        {"1/1000000", true, 1, 1000000},
        {"0/4", false, 0, 0},
        {"5/4", false, 0, 0},
        {"1/0", false, 0, 0},
        {"1/1000001", false, 0, 0},
        {"-1/4", false, 0, 0},
        {"+1/4", false, 0, 0},
        {" 1/4", false, 0, 0},
        {"1/4 ", false, 0, 0},
        {"1//4", false, 0, 0},
        {"1/", false, 0, 0},
        {"/4", false, 0, 0},
        {"1", false, 0, 0},
        {"a/b", false, 0, 0},
        {"1.0/4", false, 0, 0},
        {"99999999999/99999999999", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // 9/9 is a valid value that no row expects, so a refused text that still wrote to the
        // shard would show.
        quillmoth::KeywordShard shard{9, 9};
        ASSERT_EQ(quillmoth::ParseKeywordShard(row.text, &shard), row.accepted);
        EXPECT_EQ(shard.part, row.accepted ? row.part : 9);
        EXPECT_EQ(shard.parts, row.accepted ? row.parts : 9);
    }
}

TEST(KeywordsOfShard, ThePartsShareTheLinesOfTheFile) {
    // k0 to k9 stand on lines 2, 4, ..., 20: the comment and the blank lines count as lines.
    std::string text = "# ten keywords\n";
    for (int i = 0; i < 10; ++i) {
        text += "k";
        text += std::to_string(i);
        text += "\n\n";
    }
    std::vector<ListedKeyword> keywords;
    std::string error;
    ASSERT_TRUE(quillmoth::ParseKeywordList(text, &keywords, &error));
    ASSERT_EQ(keywords.size(), 10u);
    struct Row {
        int parts;
        std::vector<std::vector<std::string>> expected;
    };
    const Row rows[] = {
        {1, {{"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"}}},
        {3, {{"k1", "k4", "k7"}, {"k0", "k3", "k6", "k9"}, {"k2", "k5", "k8"}}},
        {12,
         {{},
          {"k0", "k6"},
          {},
          {"k1", "k7"},
          {},
          {"k2", "k8"},
          {},
          {"k3", "k9"},
          {},
          {"k4"},
          {},
          {"k5"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.parts);
        // A multiset keeps repeats: 10 entries in it and 10 in the set built from it mean that no
        // keyword was lost and none went to two parts.
        std::multiset<std::string> all;
        for (int part = 1; part <= row.parts; ++part) {
            std::vector<std::string> texts;
            for (const ListedKeyword& keyword :
                 quillmoth::KeywordsOfShard(keywords, {part, row.parts})) {
                texts.push_back(keyword.text);
                all.insert(keyword.text);
            }
            EXPECT_EQ(texts, row.expected[static_cast<std::size_t>(part - 1)]) << part;
        }
        EXPECT_EQ(all.size(), 10u);
        EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 10u);
    }
}

}  // namespace
