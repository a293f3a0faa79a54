// SPDX-License-Identifier: MIT
#include "platform/file_find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win_error.h"
#include "testing/file_tree.h"

using namespace testing_support;
using namespace platform;

namespace {

// Every name a search on `pattern` yields, sorted; the search's last error is left in *code.
std::vector<std::u16string> Search(const std::u16string& pattern, DWORD flags = 0,
                                   DWORD* code = nullptr) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW entry{};
    // The handle closes the search on each way out, so the caller's code has to be read before
    // this function returns.
    const CFindHandle search(FindFirstFileW(pattern.c_str(), &entry, flags));
    if (!search) {
        if (code != nullptr) {
            *code = GetLastError();
        }
        return names;
    }
    // FindFirstFileW has already filled entry with the first match, so the name is taken before
    // the next one is asked for. A while loop in its place would lose that first name.
    do {
        names.emplace_back(entry.cFileName);
    } while (FindNextFileW(search.get(), &entry));
    // What FindNextFileW left when it returned FALSE: 18 after a full listing, another code if the
    // search broke off. It is read at once, before a later call can replace it.
    if (code != nullptr) {
        *code = GetLastError();
    }
    // The file system yields entries in its own order; sorting by UTF-16 unit lets callers compare
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh tree of small entries for each test. The names cover the cases matching has to tell
// apart: two spellings of one extension, no dot, a leading dot, and a "*" that is part of the
// name.
class FileFindTest : public ::testing::Test {
  protected:
    // The number is the file's size in bytes and differs per file, so a size read back also shows
    // which file was described: tests expect 4 for ".hidden", 3 for "noext" and 5 for "star*name".
    void SetUp() override {
        m_tree.File("a.jpg", 1);
        m_tree.File("b.Jpg", 2);
        m_tree.File("noext", 3);
        m_tree.File(".hidden", 4);
        m_tree.File("star*name", 5);
        m_tree.Folder("sub");
    }
    CTestTree m_tree;
};

TEST_F(FileFindTest, NamePatternsMatchAsOnDisk) {
    using Names = std::vector<std::u16string>;
    // Written in sorted order, as Search returns it; a name added to SetUp must be put in its
    // sorted place here too.
    const Names all = {u".", u"..", u".hidden", u"a.jpg", u"b.Jpg", u"noext", u"star*name", u"sub"};
    // "?.?pg" finds both pictures because the "?" stands for "j" in one and "J" in the other,
    // while "*.jpg" leaves out "b.Jpg" for its capital.
    struct Row {
        const char* name;
        std::u16string pattern;
        Names expected;
    } const rows[] = {
        {"star is everything, dots included", u"*", all},
        {"star dot star also matches names without a dot", u"*.*", all},
        {"extension matched with case", u"*.jpg", {u"a.jpg"}},
        {"question mark is one unit", u"?.?pg", {u"a.jpg", u"b.Jpg"}},
        {"prefix", u"no*", {u"noext"}},
        {"trailing dot star matches the bare name", u"noext.*", {u"noext"}},
        {"no wildcard is the name itself", u"noext", {u"noext"}},
        {"star within a name on disk", u"star*", {u"star*name"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DWORD code = 0;
        EXPECT_EQ(Search(m_tree.Wide() + u"/" + row.pattern, 0, &code), row.expected);
        // A matching list alone could hide a search that failed after its last match; 18 shows
        // that it ran to the end.
        EXPECT_EQ(code, ERROR_NO_MORE_FILES);
    }
}

// Tells apart a folder that cannot be searched (3) from a searchable folder without a match (2). A
// pattern ending in "/" has an empty name, which matches nothing, not even "." or "..".
TEST_F(FileFindTest, FailuresToStart) {
    struct Row {
        const char* name;
        std::u16string pattern;
        DWORD code;
    } const rows[] = {
        {"nothing matches", m_tree.Wide() + u"/zzz*", ERROR_FILE_NOT_FOUND},
        {"missing folder", m_tree.Wide() + u"/missing/*", ERROR_PATH_NOT_FOUND},
        {"file as folder", m_tree.Wide() + u"/noext/*", ERROR_PATH_NOT_FOUND},
        {"empty name pattern", m_tree.Wide() + u"/", ERROR_FILE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WIN32_FIND_DATAW entry{};
        // Clears the code of the row before, since neighbouring rows expect the same value and a
        // call that set none would otherwise pass.
        SetLastError(0);
        EXPECT_EQ(FindFirstFileW(row.pattern.c_str(), &entry), nullptr);
        EXPECT_EQ(GetLastError(), row.code);
    }
    WIN32_FIND_DATAW entry{};
    EXPECT_EQ(FindFirstFileW(nullptr, &entry), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A null search is what a failed start returns, so passing it on has to give FALSE and not a
    // crash.
    EXPECT_FALSE(FindNextFileW(nullptr, &entry));
    EXPECT_FALSE(FindClose(nullptr));
}

TEST_F(FileFindTest, EntriesDescribeThemselves) {
    // 4 GiB plus 5 bytes is 4294967301, which splits into a high half of 1 and a low half of 5. If
    // the high half were dropped, the file would look 5 bytes long.
    const std::uint64_t big = (std::uint64_t{4} << 30) + 5;
    m_tree.SparseFile("big", big);
    m_tree.Link(m_tree.Path("sub"), "to_sub");
    // The size expected of the link is the length of the path stored in it, which is what Linux
    // reports for a symbolic link itself.
    struct Row {
        const char* name;
        std::u16string entryName;
        DWORD attributes;
        std::uint64_t size;
    } const rows[] = {
        {"file over 4 GiB", u"big", FILE_ATTRIBUTE_NORMAL, big},
        {"hidden file", u".hidden", FILE_ATTRIBUTE_HIDDEN, 4},
        {"folder", u"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"link to a folder is no folder", u"to_sub", FILE_ATTRIBUTE_REPARSE_POINT,
         m_tree.Path("sub").size()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WIN32_FIND_DATAW entry{};
        // Without a wildcard the pattern names one entry, so the first match is already the one
        // wanted.
        const CFindHandle search(
            FindFirstFileW((m_tree.Wide() + u"/" + row.entryName).c_str(), &entry));
        ASSERT_TRUE(search);
        EXPECT_EQ(std::u16string(entry.cFileName), row.entryName);
        EXPECT_EQ(entry.dwFileAttributes, row.attributes);
        // The size of a folder depends on the file system, so the 0 in the folder's row is not
        // compared.
        if ((row.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            EXPECT_EQ(entry.nFileSizeHigh, static_cast<DWORD>(row.size >> 32));
            EXPECT_EQ(entry.nFileSizeLow, static_cast<DWORD>(row.size));
        }
        // The direct lookup must agree with the search in all fields, the folder's size included.
        WIN32_FIND_DATAW direct{};
        ASSERT_TRUE(GetEntryData((m_tree.Wide() + u"/" + row.entryName).c_str(), &direct));
        EXPECT_EQ(std::u16string(direct.cFileName), row.entryName);
        EXPECT_EQ(direct.dwFileAttributes, entry.dwFileAttributes);
        EXPECT_EQ(direct.nFileSizeLow, entry.nFileSizeLow);
        EXPECT_EQ(direct.nFileSizeHigh, entry.nFileSizeHigh);
    }
    WIN32_FIND_DATAW direct{};
    // Here "*" is an ordinary character: "star*name" is found as a name, while "star*" fails with
    // 2 because no entry is called that, though a search for it would match.
    ASSERT_TRUE(GetEntryData((m_tree.Wide() + u"/star*name").c_str(), &direct));
    EXPECT_EQ(direct.nFileSizeLow, 5u);
    EXPECT_FALSE(GetEntryData((m_tree.Wide() + u"/star*").c_str(), &direct));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileFindTest, NoFollowRefusesAFolderThatIsALink) {
    m_tree.File("sub/inside", 1);
    m_tree.Link(m_tree.Path("sub"), "to_sub");
    const std::vector<std::u16string> inside = {u".", u"..", u"inside"};
    // Without the flag the link is followed and the folder behind it is listed.
    EXPECT_EQ(Search(m_tree.Wide() + u"/to_sub/*"), inside);
    // A slash after a link makes the system resolve it even when told not to follow, so the flag
    // must hold with one or more trailing slashes as well.
    for (const char* folder : {"/to_sub", "/to_sub/", "/to_sub//"}) {
        SCOPED_TRACE(folder);
        DWORD code = 0;
        EXPECT_TRUE(
            Search(m_tree.Wide() + Wide(folder) + u"/*", FIND_FOLDER_NO_FOLLOW, &code).empty());
        EXPECT_EQ(code, ERROR_PATH_NOT_FOUND);
    }
    // The flag refuses links, not folders: the same listing is reached by the real path.
    EXPECT_EQ(Search(m_tree.Wide() + u"/sub/*", FIND_FOLDER_NO_FOLLOW), inside);
}

TEST_F(FileFindTest, FileFindVisitsEveryEntryOnceWithItsPath) {
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((m_tree.Wide() + u"/*.*").c_str()));
    std::vector<std::u16string> names;
    // FindNextFile returns FALSE while making the last entry current, so the body still has to
    // handle that entry before the loop ends. Testing the result first would drop it.
    for (BOOL working = TRUE; working;) {
        working = finder.FindNextFile();
        names.push_back(finder.GetFileName().Str());
        EXPECT_EQ(finder.GetFilePath().Str(), m_tree.Wide() + u"/" + names.back());
        // IsDots gives a BOOL; comparing it with FALSE turns it into a bool that can be set
        // against the name test.
        EXPECT_EQ(finder.IsDots() != FALSE, names.back() == u"." || names.back() == u"..");
        if (names.back() == u"sub") {
            EXPECT_TRUE(finder.IsDirectory());
        }
        if (names.back() == u"noext") {
            EXPECT_FALSE(finder.IsDirectory());
            EXPECT_EQ(finder.GetLength(), 3u);
        }
    }
    std::sort(names.begin(), names.end());
    // Both ways of searching must see the same entries, and "*.*" must mean the same as "*". A
    // name visited twice would make the lists differ.
    EXPECT_EQ(names, Search(m_tree.Wide() + u"/*"));
    // The last entry was already handed out, so one more step has nothing to make current and
    // reports 18.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);

    CFileFind missing;
    EXPECT_FALSE(missing.FindFile((m_tree.Wide() + u"/missing/*").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileFindNames, WideNamesComeBackWhole) {
    CTestTree tree;
    tree.File("树莓派.jpg", 1);
    // 200 Chinese characters are 600 UTF-8 bytes: too long for Linux, so 85 (255 bytes).
    std::string longName;
    for (int i = 0; i < 85; ++i) {
        longName += "图";
    }
    tree.File(longName, 1);
    const std::vector<std::u16string> expected = {u"树莓派.jpg", Wide(longName)};
    std::vector<std::u16string> found = Search(tree.Wide() + u"/*.jpg");
    EXPECT_EQ(found, std::vector<std::u16string>{u"树莓派.jpg"});
    // "?*" asks for at least one character, which "." and ".." satisfy too, so they are taken out
    // before comparing.
    found = Search(tree.Wide() + u"/?*");
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const std::u16string& n) { return n == u"." || n == u".."; }),
                found.end());
    // Search sorts by UTF-16 unit: 图 is U+56FE and 树 is U+6811, so the long name comes first, the
    // reverse of how expected lists them.
    std::vector<std::u16string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);
}

// 25 nested folders of 200 characters: searched beyond the path the system takes in one call.
TEST(FileFindPaths, FolderBeyondTheSystemLimit) {
    CTestTree tree;
    const auto [deepest, folder] = tree.FoldersBeyondPathLimit();
    tree.DeepFile(folder + "/seven", 7);
    // The bare name of the deepest folder: its path without the parent's path and the slash
    // between them. The list below holds only if this name sorts after "seven".
    const std::u16string last = tree.Wide(deepest).substr(tree.Wide(folder).size() + 1);

    DWORD code = 0;
    EXPECT_EQ(Search(tree.Wide(folder) + u"/*", 0, &code),
              (std::vector<std::u16string>{u".", u"..", u"seven", last}));
    EXPECT_EQ(code, ERROR_NO_MORE_FILES);
    EXPECT_EQ(Search(tree.Wide(folder) + u"/none/*", 0, &code), std::vector<std::u16string>{});
    EXPECT_EQ(code, ERROR_PATH_NOT_FOUND);

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((tree.Wide(folder) + u"/s*").c_str(), FIND_FOLDER_NO_FOLLOW));
    // FindFile starts the search without making an entry current, so this step has to come before
    // the path and length are read.
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFilePath(), CStringW(tree.Wide(folder + "/seven")));
    EXPECT_EQ(finder.GetLength(), 7u);

    WIN32_FIND_DATAW entry{};
    ASSERT_TRUE(GetEntryData(tree.Wide(folder + "/seven").c_str(), &entry));
    EXPECT_EQ(entry.nFileSizeLow, 7u);
    EXPECT_EQ(std::u16string(entry.cFileName), u"seven");
    // The folder "none" is missing, hence 3; a missing name in an existing folder gives 2.
    EXPECT_FALSE(GetEntryData(tree.Wide(folder + "/none/x").c_str(), &entry));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
