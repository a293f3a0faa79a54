// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "brasswick.h"
#include "testing/file_tree.h"

using namespace testing_support;

namespace {

using Names = std::vector<std::u16string>;

// Sorts copies by UTF-16 unit and leaves the list alone. Duplicates are kept, so an entry listed
// twice fails the comparison; the expected names have to be written in the same sorted order.
Names Sorted(const std::list<CStringW>& list) {
    Names names;
    for (const CStringW& text : list) {
        names.push_back(text.Str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the texts only, so the pointers still belong to the list. It dereferences each one and
// therefore must not be given a null element.
Names Sorted(const std::list<CStringW*>& list) {
    Names names;
    for (const CStringW* text : list) {
        names.push_back(text->Str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Releases the full-path listing on every path out of a test.
struct CPathList {
    std::list<CStringW*> m_list;
    ~CPathList() { ReleaseCStringList(&m_list); }
};

// A tree with a bit of everything: files, a hidden and a read-only one, folders, a link to a
// folder outside, a link to a file, and a loop of links.
class ListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This file lies behind the link to_far, so its name in any result would mean that a link
        // was followed.
        m_outside.File("far/away.jpg", 1);
        m_tree.File("a.jpg", 1);
        // The mixed case here and in sub/d.JPG tests the comparison without regard to case, while
        // c.jpeg is the near miss that a .jpg filter must leave out.
        m_tree.File("b.Jpg", 1);
        m_tree.File("c.jpeg", 1);
        m_tree.File("noext", 1);
        m_tree.File(".hidden", 1);
        m_tree.File("readonly.txt", 1);
        ::chmod(m_tree.Path("readonly.txt").c_str(), 0444);
        m_tree.File("sub/d.JPG", 1);
        m_tree.File("sub/deeper/e.jpg", 1);
        m_tree.File("sub/deeper/f", 1);
        m_tree.Folder("empty");
        m_tree.Link(m_outside.Path("far"), "to_far");
        m_tree.Link(m_tree.Path("a.jpg"), "to_a.jpg");
        m_tree.Link(m_tree.Path("loop_b"), "loop_a");
        m_tree.Link(m_tree.Path("loop_a"), "loop_b");
    }
    // With an empty name this gives the tree's root without a trailing separator, so tests add one
    // where they need it.
    std::u16string W(const std::string& relative) const { return m_tree.Wide(relative); }

    CTestTree m_outside;
    CTestTree m_tree;
};

TEST_F(ListingTest, DirectoryListNamesFoldersOnly) {
    struct Row {
        const char* name;
        std::u16string path;
        Names expected;
    } const rows[] = {
        {"folder", W(""), {u"empty", u"sub"}},
        {"one trailing separator", W("") + u"/", {u"empty", u"sub"}},
        {"several trailing separators", W("") + u"///", {u"empty", u"sub"}},
        {"nested", W("sub"), {u"deeper"}},
        {"files only", W("sub/deeper"), {}},
        {"empty folder", W("empty"), {}},
    };
    // Links are missing from the expected names even where they lead to a folder: to_far belongs
    // to the file listing instead.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::list<CStringW> names;
        EXPECT_EQ(GetDirectoryList(row.path.c_str(), &names), 0u);
        EXPECT_EQ(Sorted(names), row.expected);
    }
}

TEST_F(ListingTest, FileListNamesFilesAndLinksNeverFolders) {
    struct Row {
        const char* name;
        std::u16string path;
        Names expected;
    } const rows[] = {
        {"folder with its separator",
         W("") + u"/",
         {u".hidden", u"a.jpg", u"b.Jpg", u"c.jpeg", u"loop_a", u"loop_b", u"noext",
          u"readonly.txt", u"to_a.jpg", u"to_far"}},
        // Without the separator the parent is searched for names that begin with "sub".
        {"folder without its separator", W("sub"), {}},
        {"folder of files", W("sub/deeper/"), {u"e.jpg", u"f"}},
        {"prefix in the folder", W("sub/deeper/e"), {u"e.jpg"}},
        {"prefix of names", W("loop"), {u"loop_a", u"loop_b"}},
        {"only folders", W("sub") + u"/", {u"d.JPG"}},
    };
    // The row that gives "sub" without a separator succeeds with nothing listed, because the
    // search did match an entry, the folder itself. A prefix that matches no entry at all gives
    // ERROR_FILE_NOT_FOUND instead.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::list<CStringW> names;
        EXPECT_EQ(GetFileList(row.path.c_str(), &names), 0u);
        EXPECT_EQ(Sorted(names), row.expected);
    }
    m_tree.Folder("only_folders/x");
    m_tree.Folder("only_folders/y");
    std::list<CStringW> names;
    // A folder that holds nothing but folders is a success with an empty list, not a failure.
    EXPECT_EQ(GetFileList((W("only_folders") + u"/").c_str(), &names), 0u);
    EXPECT_TRUE(names.empty());
    // The parent's entries starting with the folder's own name: the folder is one of them.
    m_tree.File("only_folders_note", 1);
    // The list is still empty from the call before, so it needs no clearing. The pattern matches
    // both the folder and the note, and only the note is a file.
    EXPECT_EQ(GetFileList(W("only_folders").c_str(), &names), 0u);
    EXPECT_EQ(Sorted(names), Names{u"only_folders_note"});
}

TEST_F(ListingTest, FullPathListWalksTheTreeWithTheFilter) {
    const std::u16string root = W("");
    // These 13 paths are in sorted order, as Sorted delivers them: "." comes before the letters,
    // so .hidden is first and sub/d.JPG precedes sub/deeper. Links appear under their own paths,
    // with nothing from behind them.
    const Names every = {root + u"/.hidden",      root + u"/a.jpg",
                         root + u"/b.Jpg",        root + u"/c.jpeg",
                         root + u"/loop_a",       root + u"/loop_b",
                         root + u"/noext",        root + u"/readonly.txt",
                         root + u"/sub/d.JPG",    root + u"/sub/deeper/e.jpg",
                         root + u"/sub/deeper/f", root + u"/to_a.jpg",
                         root + u"/to_far"};
    struct Row {
        const char* name;
        const char16_t* extension;
        Names expected;
    } const rows[] = {
        {"no filter", nullptr, every},
        {"extension without regard to case",
         u".JPG",
         {root + u"/a.jpg", root + u"/b.Jpg", root + u"/sub/d.JPG", root + u"/sub/deeper/e.jpg",
          root + u"/to_a.jpg"}},
        {"empty filter: files without an extension",
         u"",
         {root + u"/loop_a", root + u"/loop_b", root + u"/noext", root + u"/sub/deeper/f",
          root + u"/to_far"}},
        // As the shell sees it, a name that starts with its only dot is all extension.
        {"dot name", u".HIDDEN", {root + u"/.hidden"}},
        {"no dot in the filter", u"jpg", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both spellings must give identical paths, so the extra separators may not show up inside
        // the results.
        for (const std::u16string& path : {root, root + u"//"}) {
            CPathList paths;
            EXPECT_EQ(GetFileFullPathList(path.c_str(), &paths.m_list, row.extension), 0u);
            EXPECT_EQ(Sorted(paths.m_list), row.expected);
        }
    }
}

TEST_F(ListingTest, FullPathListIsDepthFirst) {
    CPathList paths;
    ASSERT_EQ(GetFileFullPathList(W("sub").c_str(), &paths.m_list, nullptr), 0u);
    // The folder's whole content comes together, where the folder is met.
    std::vector<std::u16string> order;
    for (const CStringW* path : paths.m_list) {
        order.push_back(path->Str());
    }
    ASSERT_EQ(order.size(), 3u);
    const auto e = std::find(order.begin(), order.end(), W("sub/deeper/e.jpg"));
    const auto f = std::find(order.begin(), order.end(), W("sub/deeper/f"));
    ASSERT_NE(e, order.end());
    ASSERT_NE(f, order.end());
    // Both files come from the same recursive call, so d.JPG may stand before or after the pair
    // but never between them. Which of the two comes first is left open.
    EXPECT_EQ(std::abs(e - f), 1);
}

TEST_F(ListingTest, SecondCallAppendsAgain) {
    std::list<CStringW> folders = {CStringW(u"kept")};
    ASSERT_EQ(GetDirectoryList(W("").c_str(), &folders), 0u);
    ASSERT_EQ(GetDirectoryList(W("").c_str(), &folders), 0u);
    // One entry from before plus empty and sub from each of the two calls makes 1 + 2 * 2 = 5. The
    // old entry stays in front because new names go to the end.
    EXPECT_EQ(folders.size(), 5u);
    EXPECT_EQ(folders.front().Str(), u"kept");
    EXPECT_EQ(Sorted(folders), (Names{u"empty", u"empty", u"kept", u"sub", u"sub"}));

    std::list<CStringW> files;
    ASSERT_EQ(GetFileList(W("sub/deeper/").c_str(), &files), 0u);
    ASSERT_EQ(GetFileList(W("sub/deeper/").c_str(), &files), 0u);
    EXPECT_EQ(Sorted(files), (Names{u"e.jpg", u"e.jpg", u"f", u"f"}));

    CPathList paths;
    ASSERT_EQ(GetFileFullPathList(W("sub").c_str(), &paths.m_list, u".jpg"), 0u);
    ASSERT_EQ(GetFileFullPathList(W("sub").c_str(), &paths.m_list, u".jpg"), 0u);
    EXPECT_EQ(Sorted(paths.m_list), (Names{W("sub/d.JPG"), W("sub/d.JPG"), W("sub/deeper/e.jpg"),
                                           W("sub/deeper/e.jpg")}));
}

TEST_F(ListingTest, FailuresLeaveTheListAsItWas) {
    struct Row {
        const char* name;
        std::u16string path;
        DWORD status;
    } const rows[] = {
        {"missing folder", W("missing"), ERROR_PATH_NOT_FOUND},
        {"a file", W("noext"), ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::list<CStringW> names = {CStringW(u"kept")};
        EXPECT_EQ(GetDirectoryList(row.path.c_str(), &names), row.status);
        // The separator makes this call look inside the folder, as the other two do. Without it
        // the name would be a prefix searched in the parent, and "noext" would be found there as a
        // file.
        EXPECT_EQ(GetFileList((row.path + u"/").c_str(), &names), row.status);
        EXPECT_EQ(Sorted(names), Names{u"kept"});
        CPathList paths;
        EXPECT_EQ(GetFileFullPathList(row.path.c_str(), &paths.m_list, nullptr), row.status);
        EXPECT_TRUE(paths.m_list.empty());
    }
    std::list<CStringW> names;
    // Here the parent exists and is searched, but no name in it begins with "zzz", which is a
    // different status from a missing folder.
    EXPECT_EQ(GetFileList(W("zzz").c_str(), &names), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetDirectoryList(nullptr, &names), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetDirectoryList(W("").c_str(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileList(nullptr, &names), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileList(W("").c_str(), nullptr), ERROR_INVALID_PARAMETER);
    // An empty path is a missing argument, not the root or the current folder.
    EXPECT_EQ(GetDirectoryList(u"", &names), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileList(u"", &names), ERROR_INVALID_PARAMETER);
    // A plain list is enough here because arguments are checked before anything is appended, so
    // there is nothing to release.
    std::list<CStringW*> paths;
    EXPECT_EQ(GetFileFullPathList(u"", &paths, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileFullPathList(nullptr, &paths, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetFileFullPathList(W("").c_str(), nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(paths.empty());
}

TEST_F(ListingTest, SubfolderThatCannotBeSearchedEndsTheFullListing) {
    ::chmod(m_tree.Path("sub/deeper").c_str(), 0);
    // Root could search the folder in spite of its mode 0, so the calls have to run as an ordinary
    // user.
    RunUnprivileged(m_tree, [&] {
        CPathList paths;
        EXPECT_EQ(GetFileFullPathList(W("sub").c_str(), &paths.m_list, nullptr),
                  ERROR_ACCESS_DENIED);
        // What was appended before stays the caller's (and is released by CPathList).
        EXPECT_LE(paths.m_list.size(), 1u);
        std::list<CStringW> names = {CStringW(u"kept")};
        EXPECT_EQ(GetDirectoryList(W("sub/deeper").c_str(), &names), ERROR_ACCESS_DENIED);
        EXPECT_EQ(GetFileList(W("sub/deeper/").c_str(), &names), ERROR_ACCESS_DENIED);
        EXPECT_EQ(Sorted(names), Names{u"kept"});
    });
}

TEST(ReleaseCStringList, DeletesEveryObjectAndEmptiesTheList) {
    std::list<CStringW*> paths;
    ReleaseCStringList(&paths);
    EXPECT_TRUE(paths.empty());
    // A null list is accepted as well, and so is the null element pushed below, since deleting a
    // null pointer does nothing.
    ReleaseCStringList(nullptr);
    paths.push_back(new CStringW(u"one"));
    paths.push_back(nullptr);
    paths.push_back(new CStringW(u"two"));
    ReleaseCStringList(&paths);  // leak checking under ASan catches an object left behind
    EXPECT_TRUE(paths.empty());
}

TEST(LongPaths, ListedWholeFarBeyond260Units) {
    CTestTree tree;
    std::string deep;
    for (int level = 0; level < 5; ++level) {
        // The separator goes only between levels, so deep stays relative without a leading "/".
        // Five names of 150 and four separators give 754 characters, which the check for more than
        // 700 relies on.
        deep += (level ? "/" : "") + std::string(150, static_cast<char>('a' + level));
    }
    tree.File(deep + "/leaf.jpg", 1);
    tree.Folder(deep + "/inner");
    ASSERT_GT(tree.Wide(deep).size(), 700u);

    std::list<CStringW> names;
    EXPECT_EQ(GetDirectoryList(tree.Wide(deep).c_str(), &names), 0u);
    EXPECT_EQ(Sorted(names), Names{u"inner"});
    names.clear();
    EXPECT_EQ(GetFileList((tree.Wide(deep) + u"/").c_str(), &names), 0u);
    EXPECT_EQ(Sorted(names), Names{u"leaf.jpg"});
    CPathList paths;
    EXPECT_EQ(GetFileFullPathList(tree.Wide().c_str(), &paths.m_list, u".jpg"), 0u);
    EXPECT_EQ(Sorted(paths.m_list), Names{tree.Wide(deep + "/leaf.jpg")});
}

// 25 nested folders of 200 characters: beyond the path the system takes in one call.
TEST(LongPaths, ListedBeyondTheSystemLimit) {
    CTestTree tree;
    // folder is the parent of deepest, so the folder listing below must give exactly one name:
    // what is left of deepest after folder and a separator.
    const auto [deepest, folder] = tree.FoldersBeyondPathLimit();
    tree.DeepFile(folder + "/middle.jpg", 1);
    tree.DeepFile(folder + "/notes", 1);
    tree.DeepFile(deepest + "/leaf.JPG", 1);
    tree.File("top.jpg", 1);

    std::list<CStringW> names;
    EXPECT_EQ(GetDirectoryList(tree.Wide(folder).c_str(), &names), 0u);
    EXPECT_EQ(Sorted(names), Names{tree.Wide(deepest).substr(tree.Wide(folder).size() + 1)});
    names.clear();
    EXPECT_EQ(GetFileList((tree.Wide(folder) + u"/").c_str(), &names), 0u);
    EXPECT_EQ(Sorted(names), (Names{u"middle.jpg", u"notes"}));
    names.clear();
    // Without a separator at the end, "mid" is a prefix within the deep folder: it matches
    // middle.jpg and not notes.
    EXPECT_EQ(GetFileList((tree.Wide(folder) + u"/mid").c_str(), &names), 0u);
    EXPECT_EQ(Sorted(names), Names{u"middle.jpg"});

    CPathList paths;
    EXPECT_EQ(GetFileFullPathList(tree.Wide().c_str(), &paths.m_list, u".jpg"), 0u);
    // The expected paths must be in sorted order, which requires the deepest folder's name to sort
    // after "middle.jpg" and the first folder's before "top.jpg".
    EXPECT_EQ(Sorted(paths.m_list),
              (Names{tree.Wide(folder + "/middle.jpg"), tree.Wide(deepest + "/leaf.JPG"),
                     tree.Wide("top.jpg")}));
    CPathList all;
    EXPECT_EQ(GetFileFullPathList(tree.Wide(folder).c_str(), &all.m_list, nullptr), 0u);
    // The three are middle.jpg, notes and leaf.JPG: folders themselves are not listed, and top.jpg
    // lies outside the folder given.
    EXPECT_EQ(all.m_list.size(), 3u);
}

}  // namespace
