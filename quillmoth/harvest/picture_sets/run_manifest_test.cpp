// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_manifest.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/tool_run.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

namespace fs = std::filesystem;
using quillmoth::ManifestRecord;
using quillmoth::PictureOutcome;

// Builds a record with what a saved picture has known; only reason, phash and matched stay null.
// The folder in file is 百度 whatever the engine, and the digest is the same for each index, so
// tests must not tell pictures apart by either.
ManifestRecord Saved(ENUM_SEARCH_ENGINE engine, std::int32_t index, const std::string& url) {
    ManifestRecord record;
    record.keyword = "猫";
    record.engine = engine;
    record.page = 1;
    record.index = index;
    record.url = url;
    record.file = "百度/" + std::to_string(index) + "_a.jpg";
    record.status = PictureOutcome::kSaved;
    record.bytes = 1234;
    record.sha256 = std::string(64, 'a');
    record.width = 640;
    record.height = 480;
    record.type = "jpeg";
    return record;
}

// Leaves the keyword empty and, but for the reason, each optional field null. Tests also start
// from it for duplicates, small pictures and near-duplicates, changing status and adding the
// fields they need.
ManifestRecord Failed(ENUM_SEARCH_ENGINE engine, std::int32_t index, const std::string& url) {
    ManifestRecord record;
    record.engine = engine;
    record.page = 2;
    record.index = index;
    record.url = url;
    record.status = PictureOutcome::kFailed;
    record.reason = "HTTP 状态 404";
    return record;
}

// Python's json module reads every line of `file` and prints, per line, its keys in order and
// its values as Python shows them: an oracle for what other programs make of the lines.
std::string PythonView(const fs::path& file) {
    // The script prints through ascii(), so text beyond ASCII comes back as escapes and the
    // comparison does not hang on the encoding of Python's output.
    const ToolResult result =
        RunTool({"python3", "-c",
                 "import json, sys\n"
                 "for line in open(sys.argv[1], encoding='utf-8'):\n"
                 "    record = json.loads(line)\n"
                 "    print(','.join(record.keys()), ascii(list(record.values())))\n",
                 file.string()});
    // Expected, not asserted: this function returns a value, and an ASSERT can only be used where
    // the function returns void. After a failure the comparison in the caller fails too.
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

// The keys in the order they must stand in a line, joined as the script joins them. A key added,
// dropped or moved in the manifest has to change here and in the values of each row below.
const char* const kKeys =
    "keyword,engine,page,index,url,file,status,reason,bytes,sha256,width,height,type,phash,matched";

// Checks a line from two sides: Python must read the expected keys and values from it, and
// ParseManifestLine must give a record that writes the same line again. The second check alone
// would miss a mistake that writer and parser share.
TEST(ManifestLine, OtherReadersSeeTheRecordsAsWritten) {
    struct Row {
        const char* name;
        ManifestRecord record;
        const char* python;  // the values as Python's ascii() shows them
    };
    // Starts as a failed record and is then changed, so page stays 2 and the keyword stays empty;
    // the expected Python values show both.
    ManifestRecord duplicate = Failed(SEARCH_ENGINE_BING, 3, "http://a.example/x.png");
    duplicate.status = PictureOutcome::kDuplicate;
    duplicate.reason = "same picture as 百度/1_a.jpg";
    duplicate.sha256 = std::string(64, 'f');
    // 2147483647 is the largest std::int32_t, the top of the range of index.
    ManifestRecord small = Failed(SEARCH_ENGINE_360, 2147483647, "https://b.example/t.gif");
    small.status = PictureOutcome::kTooSmall;
    small.reason = "16x16";
    small.width = 16;
    small.height = 16;
    // The largest std::uint64_t, 2^64 - 1. A double cannot hold it exactly, so a reader or writer
    // that took numbers through double would give another value here.
    small.bytes = 18446744073709551615ULL;
    small.type = "gif";
    ManifestRecord savedHashed = Saved(SEARCH_ENGINE_BAIDU, 7, "http://p.example/树.jpg");
    savedHashed.phash = "00ff00ff00ff00ff";
    ManifestRecord near = Failed(SEARCH_ENGINE_BING, 5, "http://n.example/5.jpg");
    near.keyword = "猫";
    near.status = PictureOutcome::kNearDuplicate;
    near.reason = "near";
    near.width = 320;
    near.height = 240;
    near.phash = "0123456789abcdef";
    near.matched = "../猫_20260101000000/bing/1_a.jpg";
    // In the last row ESC and BEL must come back unchanged from their escapes, while the bytes FF
    // and FE, which are never valid in UTF-8, become one U+FFFD each.
    const Row rows[] = {
        {"saved, every value known", savedHashed,
         "['\\u732b', 'baidu', 1, 7, 'http://p.example/\\u6811.jpg', '\\u767e\\u5ea6/7_a.jpg', "
         "'saved', "
         "None, 1234, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', 640, "
         "480, 'jpeg', '00ff00ff00ff00ff', None]"},
        {"failed, nothing known", Failed(SEARCH_ENGINE_SOGOU, 1, "http://c.example/1"),
         "['', 'sogou', 2, 1, 'http://c.example/1', None, 'failed', 'HTTP \\u72b6\\u6001 404', "
         "None, None, None, None, None, None, None]"},
        {"near-duplicate, the file it matched", near,
         "['\\u732b', 'bing', 2, 5, 'http://n.example/5.jpg', None, 'near-duplicate', 'near', "
         "None, None, 320, 240, None, '0123456789abcdef', "
         "'../\\u732b_20260101000000/bing/1_a.jpg']"},
        {"duplicate", duplicate,
         "['', 'bing', 2, 3, 'http://a.example/x.png', None, 'duplicate', 'same picture as "
         "\\u767e\\u5ea6/1_a.jpg', None, 'ffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "ffffffff', None, None, None, None, None]"},
        {"too small, the largest numbers", small,
         "['', '360', 2, 2147483647, 'https://b.example/t.gif', None, 'too-small', '16x16', "
         "18446744073709551615, None, 16, 16, 'gif', None, None]"},
        {"control characters and bytes that are no UTF-8",
         Failed(SEARCH_ENGINE_BAIDU, 4, "http://e.example/\x1B]0;t\x07\xFF\xFE.jpg"),
         "['', 'baidu', 2, 4, 'http://e.example/\\x1b]0;t\\x07\\ufffd\\ufffd.jpg', None, "
         "'failed', 'HTTP \\u72b6\\u6001 404', None, None, None, None, None, None, None]"},
    };
    const CTestTree tree;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = quillmoth::ManifestLine(row.record);
        // A control byte never stands raw in the line: it cannot reach a terminal that shows it.
        for (const char c : line) {
            // The cast matters where char is signed: the bytes of 猫 would be negative there and
            // fail the comparison although they are no control characters.
            EXPECT_GE(static_cast<unsigned char>(c), 0x20);
        }
        ASSERT_TRUE(WriteFile(tree.Path("one.jsonl"), line + "\n"));
        // Python's print puts one space between its two arguments and a line end after them, hence
        // the " " and the "\n" around the expected values.
        EXPECT_EQ(PythonView(tree.Path("one.jsonl")), std::string(kKeys) + " " + row.python + "\n");

        const std::optional<ManifestRecord> back = quillmoth::ParseManifestLine(line);
        ASSERT_TRUE(back.has_value());
        // Lines are compared because ManifestRecord has no operator==. This holds for the row with
        // broken UTF-8 too: its line already carries U+FFFD, so parsing and writing change nothing
        // more.
        EXPECT_EQ(quillmoth::ManifestLine(*back), line);
    }
}

// Each refused row differs from a line that parses in one respect, so a refusal points at the rule
// named by the row. The good line itself is a row as well, to show that the starting point is
// accepted.
TEST(ParseManifestLine, RefusesWhatIsNoRecord) {
    const std::string good = quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BING, 3, "http://x/y"));
    ASSERT_TRUE(quillmoth::ParseManifestLine(good).has_value());
    // Gives the good line with one value exchanged. The key must be in the line and its colon must
    // be followed by the value at once, as find() looks for exactly that text.
    const auto with = [&good](const std::string& key, const std::string& value) {
        std::string line = good;
        // Steps over the key, its two quotes and the colon: for page that is 4 + 3 = 7 characters
        // from the opening quote, which lands on the first character of the value.
        const std::size_t at = line.find("\"" + key + "\":") + key.size() + 3;
        // A quoted value is passed over up to its closing quote before the comma or brace is
        // looked for, so a comma inside the text does not end it early. An escaped quote inside
        // would; the values used here have none.
        const std::size_t end =
            line.find_first_of(",}", line[at] == '"' ? line.find('"', at + 1) : at);
        // replace() returns a reference to the local line, but the lambda's deduced return type is
        // std::string, so the caller gets a copy.
        return line.replace(at, end - at, value);
    };
    struct Row {
        const char* name;
        std::string line;
        bool accepted;
    };
    // The number rows stand just outside the range of their fields: 2147483648 is 2^31, one more
    // than an index can be, and 4294967296 is 2^32, one more than a height can be. Cutting off
    // only the closing brace leaves each value complete and must still be refused.
    const Row rows[] = {
        {"the good line", good, true},
        {"unknown keys are passed over", good.substr(0, good.size() - 1) + ",\"extra\":[1]}", true},
        {"nulls where allowed", with("sha256", "null"), true},
        {"first half", good.substr(0, good.size() / 2), false},
        {"all but the closing brace", good.substr(0, good.size() - 1), false},
        {"not JSON", "saved http://x/y", false},
        {"an array", "[1,2,3]", false},
        {"unknown engine", with("engine", "\"google\""), false},
        {"engine in capitals", with("engine", "\"BING\""), false},
        {"unknown status", with("status", "\"kept\""), false},
        {"page as text", with("page", "\"1\""), false},
        {"index with a fraction", with("index", "1.5"), false},
        {"index past 32 bits", with("index", "2147483648"), false},
        {"no url", with("url", "null"), false},
        {"negative width", with("width", "-1"), false},
        {"height past 32 bits", with("height", "4294967296"), false},
        {"bytes as text", with("bytes", "\"12\""), false},
        {"digest as a number", with("sha256", "12"), false},
        {"file as an object", with("file", "{}"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SCOPED_TRACE(row.line);
        EXPECT_EQ(quillmoth::ParseManifestLine(row.line).has_value(), row.accepted);
    }
}

// googletest makes a new fixture object for each test, so each has a tree of its own, whose root
// serves as the run folder unless the test makes another one.
class ManifestFiles : public testing::Test {
  protected:
    fs::path Manifest() const { return fs::path(m_tree.Root()) / quillmoth::kManifestFileName; }
    // Returns null after a failed expectation instead of ending the test, so callers assert on the
    // result before they use it.
    std::unique_ptr<quillmoth::CManifestWriter> Open() const {
        std::error_code error;
        auto writer = quillmoth::CManifestWriter::Open(m_tree.Root(), &error);
        EXPECT_NE(writer, nullptr) << error.message();
        return writer;
    }
    CTestTree m_tree;
};

// Four threads share one writer. The total count, the parsing of each line, the length of each
// link and the uniqueness of engine and number together show that no record was lost, mixed with
// another or written twice.
TEST_F(ManifestFiles, FourWritersLeaveOnlyWholeLines) {
    auto writer = Open();
    ASSERT_NE(writer, nullptr);
    constexpr int kEach = 300;
    std::vector<std::thread> workers;
    // One thread per engine, so engine and index together name a record. The engine is captured by
    // value because the loop variable changes; the writer can be captured by reference because the
    // threads are joined before it goes.
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        workers.emplace_back([&writer, engine] {
            for (int index = 1; index <= kEach; ++index) {
                // Long links make lines far longer than a write buffer.
                const std::string url = "http://h.example/" + std::string(index * 7 % 9000, 'u');
                // Every third record is a failed one, so that lines of different shape as well as
                // length meet in the file.
                EXPECT_TRUE(writer->Append(index % 3 == 0 ? Failed(engine, index, url)
                                                          : Saved(engine, index, url)));
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const std::vector<std::string> lines = TextLines(ReadFile(Manifest()));
    ASSERT_EQ(lines.size(), 4u * kEach);
    std::set<std::pair<int, int>> seen;
    for (const std::string& line : lines) {
        const std::optional<ManifestRecord> record = quillmoth::ParseManifestLine(line);
        ASSERT_TRUE(record.has_value()) << line.substr(0, 200);
        EXPECT_EQ(record->url.size(), 17u + record->index * 7 % 9000);
        // insert() gives false in second when the pair is already there, which would mean a record
        // written twice.
        EXPECT_TRUE(seen.insert({record->engine, record->index}).second);
    }
    EXPECT_EQ(seen.size(), 4u * kEach);
}

TEST_F(ManifestFiles, AKilledWriterTearsTheLastLineAtMost) {
    // A child appends long lines as fast as it can until it is killed. The kill may cut the
    // write in progress short (the kernel ends a write between pages for a fatal signal), so
    // the last line may be torn, but no other; reading leaves it out, and reopening cuts it off.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = m_tree.Path("round" + std::to_string(round));
        m_tree.Folder("round" + std::to_string(round));
        const fs::path manifest = fs::path(folder) / quillmoth::kManifestFileName;
        // The child is a copy of this process, with its own copy of m_tree. It must therefore
        // never return into the test.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::error_code error;
            auto writer = quillmoth::CManifestWriter::Open(folder, &error);
            // Has no end of its own: the loop runs until the kill, or not at all when the manifest
            // could not be opened. The links vary in length by up to 96 letters, so lines begin at
            // changing places within a page, and each is long enough to cover several pages.
            for (int index = 1; writer != nullptr; ++index) {
                (void)writer->Append(
                    Saved(SEARCH_ENGINE_360, index,
                          "http://k.example/" + std::string(20000 + index % 97, 'k')));
            }
            ::_exit(1);
        }
        // Keeps the test from hanging when the child writes nothing; the assertions after the kill
        // then fail instead.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // An error counts as size 0, because the child may not have created the file yet when the
        // parent first looks.
        const auto written = [&manifest] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(manifest, error);
            return error ? 0 : size;
        };
        // The size waited for grows from 1 MiB in round 0 to 5 MiB in round 4, so the kills fall
        // at different points of the file.
        while (written() < (1u + round) * 1024 * 1024 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting does more than reap the child: once it has returned, nothing writes to the
        // manifest any more, and the reads below see one fixed state.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string text = ReadFile(manifest);
        const std::vector<std::string> lines = TextLines(text);
        ASSERT_FALSE(lines.empty());
        std::size_t whole = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool parses = quillmoth::ParseManifestLine(lines[i]).has_value();
            // Only a last line without its line end may fail to parse. When the file ends with a
            // line end, the last line has to be whole too.
            if (i + 1 < lines.size() || text.back() == '\n') {
                ASSERT_TRUE(parses) << i << ": " << lines[i].substr(0, 100);
            }
            whole += parses ? 1 : 0;
        }
        quillmoth::ManifestDigest digest;
        ASSERT_EQ(quillmoth::ReadManifest(folder, &digest), quillmoth::ManifestRead::kOk);
        EXPECT_EQ(digest.records, whole);
        // The loop above has shown that all lines before the last parse, so whole is smaller than
        // the line count exactly when the last one is torn. A whole last record that lacks just
        // its line end counts as whole, and is not torn.
        EXPECT_EQ(digest.tornLastLine, whole < lines.size());

        std::error_code error;
        auto writer = quillmoth::CManifestWriter::Open(folder, &error);
        ASSERT_NE(writer, nullptr) << error.message();
        ASSERT_TRUE(writer->Append(Failed(SEARCH_ENGINE_BING, 1, "http://after/")));
        const std::string mended = ReadFile(manifest);
        EXPECT_EQ(mended.back(), '\n');
        const std::vector<std::string> mendedLines = TextLines(mended);
        // Reopening either cuts the torn tail or ends a whole one, so in both cases the whole
        // lines remain, plus the one just appended.
        EXPECT_EQ(mendedLines.size(), whole + 1);
        for (const std::string& line : mendedLines) {
            ASSERT_TRUE(quillmoth::ParseManifestLine(line).has_value()) << line.substr(0, 100);
        }
    }
}

// The count in each row is the two starting lines, plus the tail if it is a whole record, plus the
// line appended after reopening: 2 + 0 + 1 = 3 for a torn tail, 2 + 1 + 1 = 4 for a whole one.
TEST_F(ManifestFiles, ReopeningMendsTheTailOfARunCutShort) {
    struct Row {
        const char* name;
        std::string tail;   // what stands after the whole lines
        std::size_t lines;  // records after reopening and one more line
    };
    const std::string whole = quillmoth::ManifestLine(Failed(SEARCH_ENGINE_BING, 9, "http://w/"));
    const Row rows[] = {
        {"no tail", "", 3},
        {"a torn line is cut off", whole.substr(0, 40), 3},
        {"a whole line without its end gets one", whole, 4},
        {"a torn line beyond 4 KiB", "{\"url\":\"" + std::string(10000, 'z'), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string start =
            quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BAIDU, 1, "http://a/")) + "\n" +
            quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BAIDU, 2, "http://b/")) + "\n";
        ASSERT_TRUE(WriteFile(Manifest(), start + row.tail));
        {
            // The block closes the writer before the file is read back.
            auto writer = Open();
            ASSERT_NE(writer, nullptr);
            ASSERT_TRUE(writer->Append(Saved(SEARCH_ENGINE_BAIDU, 3, "http://c/")));
        }
        const std::string text = ReadFile(Manifest());
        // Mending may touch the tail only: the whole lines before it must stay byte for byte.
        EXPECT_EQ(text.substr(0, start.size()), start);
        const std::vector<std::string> lines = TextLines(text);
        ASSERT_EQ(lines.size(), row.lines);
        for (const std::string& line : lines) {
            EXPECT_TRUE(quillmoth::ParseManifestLine(line).has_value()) << line.substr(0, 80);
        }
    }
}

// Open creates a missing manifest but not a missing run folder.
TEST_F(ManifestFiles, AFolderThatIsNotThereCannotHoldOne) {
    std::error_code error;
    EXPECT_EQ(quillmoth::CManifestWriter::Open(m_tree.Path("missing"), &error), nullptr);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(ManifestFiles, ALinkInItsPlaceIsNotFollowed) {
    m_tree.Folder("run");
    // The target ends in a torn line on purpose. Had the link been followed, the mending of the
    // tail would have cut that line off, and the comparison at the end would show it.
    ASSERT_TRUE(WriteFile(m_tree.Path("elsewhere.txt"), "someone's file\n{\"torn"));
    m_tree.Link(m_tree.Path("elsewhere.txt"), std::string("run/") + quillmoth::kManifestFileName);
    std::error_code error;
    EXPECT_EQ(quillmoth::CManifestWriter::Open(m_tree.Path("run"), &error), nullptr);
    EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(ReadFile(m_tree.Path("elsewhere.txt")), "someone's file\n{\"torn");
}

// Feeds hand-made manifests to ReadManifest and checks the result, the count of records and the
// fields of the digest that numbering and the skipping of links depend on.
TEST_F(ManifestFiles, ReadingBackGivesWhatResumeNeeds) {
    const std::string lines[] = {
        quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BAIDU, 1, "http://a/1")),
        quillmoth::ManifestLine(Failed(SEARCH_ENGINE_BAIDU, 5, "http://a/5")),
        quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BAIDU, 3, "http://a/3")),
        quillmoth::ManifestLine(Saved(SEARCH_ENGINE_360, 2, "http://q/2")),
    };
    // A saved picture without a digest: its link is still listed, but it adds nothing to
    // savedSha256. The two lists can thus differ in length, and a position in one does not name
    // the same picture in the other.
    ManifestRecord noDigest = Saved(SEARCH_ENGINE_360, 4, "http://q/4");
    noDigest.sha256.reset();
    // Five records and, after the second, an empty line, which must be passed over without
    // counting as a record or as a bad line.
    const std::string whole = lines[0] + "\n" + lines[1] + "\n\n" + lines[2] + "\n" + lines[3] +
                              "\n" + quillmoth::ManifestLine(noDigest) + "\n";
    struct Row {
        const char* name;
        std::string text;
        quillmoth::ManifestRead read;
        std::size_t records;
        bool torn;
        std::size_t badLine;
    };
    const Row rows[] = {
        {"whole", whole, quillmoth::ManifestRead::kOk, 5, false, 0},
        {"torn last line", whole + lines[3].substr(0, 30), quillmoth::ManifestRead::kOk, 5, true,
         0},
        {"whole last line without its end", whole.substr(0, whole.size() - 1),
         quillmoth::ManifestRead::kOk, 5, false, 0},
        {"a bad line before the last", lines[0] + "\n{\"oops\n" + lines[1] + "\n",
         quillmoth::ManifestRead::kCorrupt, 0, false, 2},
        {"empty", "", quillmoth::ManifestRead::kOk, 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WriteFile(Manifest(), row.text));
        quillmoth::ManifestDigest digest;
        // Starts at 0, which no real line has since lines count from 1, so the rows without a bad
        // line also show that it was left alone.
        std::size_t badLine = 0;
        ASSERT_EQ(quillmoth::ReadManifest(m_tree.Root(), &digest, &badLine), row.read);
        EXPECT_EQ(badLine, row.badLine);
        if (row.read != quillmoth::ManifestRead::kOk) {
            continue;
        }
        EXPECT_EQ(digest.records, row.records);
        EXPECT_EQ(digest.tornLastLine, row.torn);
        if (row.records == 0) {
            EXPECT_TRUE(digest.savedUrls.empty());
            EXPECT_EQ(digest.highestIndex[SEARCH_ENGINE_BAIDU], 0);
            continue;
        }
        EXPECT_EQ(digest.savedUrls, (std::vector<std::string>{"http://a/1", "http://a/3",
                                                              "http://q/2", "http://q/4"}));
        // Four pictures are saved and one has no digest, which leaves three. Those three are
        // equal, so this also shows that repeated digests are kept.
        EXPECT_EQ(digest.savedSha256.size(), 3u);
        // A failed picture's number was used too: numbering goes on after it.
        EXPECT_EQ(digest.highestIndex[SEARCH_ENGINE_BAIDU], 5);
        EXPECT_EQ(digest.highestIndex[SEARCH_ENGINE_BING], 0);
        EXPECT_EQ(digest.highestIndex[SEARCH_ENGINE_360], 4);
        EXPECT_EQ(digest.savedCount[SEARCH_ENGINE_BAIDU], 2);
        EXPECT_EQ(digest.savedCount[SEARCH_ENGINE_BING], 0);
        EXPECT_EQ(digest.savedCount[SEARCH_ENGINE_360], 2);
    }
    fs::remove(Manifest());
    quillmoth::ManifestDigest digest;
    EXPECT_EQ(quillmoth::ReadManifest(m_tree.Root(), &digest), quillmoth::ManifestRead::kMissing);
}

// A file system that fills up, as the process sees it: writes past `bytes` fail (RLIMIT_FSIZE,
// EFBIG; a write that crosses the limit is cut short). The limit goes when the object does.
class CFileSizeLimit {
  public:
    // The limit holds for the whole process, not just the manifest, so the object should live no
    // longer than the writes it is meant for.
    explicit CFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_clsBefore);
        // By default SIGXFSZ ends the process. Ignored, it lets write() fail with EFBIG instead,
        // and it has to be ignored before the limit is set.
        m_pOldHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
        // again, so lowering that too would keep the destructor from restoring it.
        const rlimit limit{bytes, m_clsBefore.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_clsBefore);
        ::signal(SIGXFSZ, m_pOldHandler);
    }
    // A copy would restore the limit and the handler a second time, perhaps while the first object
    // is still in use.
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

  private:
    rlimit m_clsBefore{};
    sighandler_t m_pOldHandler = SIG_DFL;
};

// With lines of L bytes and their line end, the three limits leave room for 0, 1 and 3 whole
// lines. After the failed append the file must hold exactly those, and the same writer must be
// able to go on.
TEST_F(ManifestFiles, AWriteThatFailsLeavesTheFileEndingWithItsLastWholeLine) {
    const std::string line = quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BAIDU, 1, "http://a/1"));
    // The room ends before the first line, inside a line, and exactly after one.
    const std::size_t limits[] = {10, line.size() + 1 + line.size() / 2, 3 * (line.size() + 1)};
    for (const std::size_t limit : limits) {
        SCOPED_TRACE(limit);
        fs::remove(Manifest());
        auto writer = Open();
        ASSERT_NE(writer, nullptr);
        std::size_t written = 0;
        std::error_code error;
        {
            // Set only after the manifest is open, and lifted at the end of this block, so that it
            // touches the appends alone and the later append has room.
            const CFileSizeLimit full(limit);
            // Lines have the same length as long as the index has one digit. The widest limit
            // stops the loop at the fourth record, so index 10 is never reached.
            for (std::int32_t index = 1; index <= 10; ++index) {
                if (!writer->Append(Saved(SEARCH_ENGINE_BAIDU, index, "http://a/1"), &error)) {
                    break;
                }
                ++written;
            }
        }
        // Which error comes depends on where the room ends. Inside a line the write falls short,
        // reported as ENOSPC; exactly after a line the next write cannot start at all and fails
        // with EFBIG.
        EXPECT_TRUE(error == std::errc::file_too_large || error == std::errc::no_space_on_device)
            << error.message();
        // The division rounds down to whole lines: a limit of one and a half lines gives 1.
        EXPECT_EQ(written, limit / (line.size() + 1));
        EXPECT_EQ(fs::file_size(Manifest()), written * (line.size() + 1));
        // Once there is room again, the next records follow the whole ones.
        ASSERT_TRUE(writer->Append(Saved(SEARCH_ENGINE_BING, 7, "http://b/7")));
        quillmoth::ManifestDigest digest;
        ASSERT_EQ(quillmoth::ReadManifest(m_tree.Root(), &digest), quillmoth::ManifestRead::kOk);
        EXPECT_EQ(digest.records, written + 1);
        EXPECT_FALSE(digest.tornLastLine);
    }
}

// The file ends 100 bytes before the bound. A record's key names with their quotes and colons
// alone take more than that, so the append must be refused and the length stay as it was.
TEST_F(ManifestFiles, NoRecordMakesItLongerThanTheBound) {
    // Sparse, ending with a line end just short of the bound.
    const std::size_t room = 100;
    ASSERT_TRUE(WriteFile(Manifest(), ""));
    // Growing the file this way leaves a hole that reads as zero bytes, so the test need not write
    // 256 MiB. One byte is kept back for the line end added next, which spares Open a torn tail to
    // mend.
    fs::resize_file(Manifest(), quillmoth::kMaxManifestBytes - room - 1);
    {
        std::ofstream end(Manifest(), std::ios::binary | std::ios::app);
        end << '\n';
    }
    auto writer = Open();
    ASSERT_NE(writer, nullptr);
    std::error_code error;
    EXPECT_FALSE(writer->Append(Saved(SEARCH_ENGINE_BAIDU, 1, "http://a/1"), &error));
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(fs::file_size(Manifest()), quillmoth::kMaxManifestBytes - room);
}

// Puts something unfit in the manifest's place and tries both ways in. Reading reports one result
// for whatever is not a regular file, while opening tells the cases apart by error code.
TEST_F(ManifestFiles, OnlyARegularFileOfBoundedLengthIsReadOrWritten) {
    ASSERT_TRUE(WriteFile(m_tree.Path("victim"), "someone's\n"));
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> plant;
        quillmoth::ManifestRead read;
        std::errc open;
    };
    const Row rows[] = {
        // A FIFO would hold the reader (and a writer without a reader) for ever.
        {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         quillmoth::ManifestRead::kNotRegular, std::errc::invalid_argument},
        // A device without end would be read without end.
        {"a link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
         quillmoth::ManifestRead::kNotRegular, std::errc::too_many_symbolic_link_levels},
        {"a link to a file",
         [this](const fs::path& path) { fs::create_symlink(m_tree.Path("victim"), path); },
         quillmoth::ManifestRead::kNotRegular, std::errc::too_many_symbolic_link_levels},
        {"a folder", [](const fs::path& path) { fs::create_directory(path); },
         quillmoth::ManifestRead::kNotRegular, std::errc::is_a_directory},
        {"longer than the bound",
         [](const fs::path& path) {
             ASSERT_TRUE(WriteFile(path, ""));
             // One byte past the bound, the smallest length that must be refused.
             fs::resize_file(path, quillmoth::kMaxManifestBytes + 1);
         },
         quillmoth::ManifestRead::kTooLarge, std::errc::file_too_large},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before planted, which may be a link or a folder. remove_all removes
        // a link itself and not its target, so the victim file stays for the check at the end.
        fs::remove_all(Manifest());
        row.plant(Manifest());
        quillmoth::ManifestDigest digest;
        EXPECT_EQ(quillmoth::ReadManifest(m_tree.Root(), &digest), row.read);
        std::error_code error;
        EXPECT_EQ(quillmoth::CManifestWriter::Open(m_tree.Root(), &error), nullptr);
        EXPECT_EQ(error, row.open) << error.message();
    }
    EXPECT_EQ(ReadFile(m_tree.Path("victim")), "someone's\n");
}

// The test function counts how often it is asked and says stop the second time, so the reading
// must end with part of the file unread and must not ask again.
TEST_F(ManifestFiles, ReadingEndsSoonAfterAStop) {
    // Some 3 MiB of records: the stop is asked after every MiB.
    std::string text;
    const std::string line =
        quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BAIDU, 1, "http://a/1")) + "\n";
    // Whole lines are added until the size is reached, so the text is an exact multiple of the
    // line and the division at the end gives the number of records.
    while (text.size() < (3u << 20)) {
        text += line;
    }
    ASSERT_TRUE(WriteFile(Manifest(), text));
    int asked = 0;
    quillmoth::ManifestDigest digest;
    EXPECT_EQ(
        quillmoth::ReadManifest(m_tree.Root(), &digest, nullptr, [&asked] { return ++asked == 2; }),
        quillmoth::ManifestRead::kStopped);
    EXPECT_EQ(asked, 2);
    // Uses the digest of the stopped reading again: the exact count afterwards shows that records
    // from the first attempt are not added to the second.
    EXPECT_EQ(quillmoth::ReadManifest(m_tree.Root(), &digest, nullptr, [] { return false; }),
              quillmoth::ManifestRead::kOk);
    EXPECT_EQ(digest.records, text.size() / line.size());
}

TEST_F(ManifestFiles, ALongTornLastLineIsReadOnceAndCutOff) {
    // 8 MiB of a link that never ended: read and mended in one pass over it.
    const std::string whole =
        quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BAIDU, 1, "http://a/1")) + "\n";
    // The link's closing quote never comes, so the 8 MiB after it belong to one unfinished line.
    const std::string torn = whole + R"({"engine":"baidu","page":1,"index":2,"url":"http://a/)" +
                             std::string(8u << 20, 'x');
    ASSERT_TRUE(WriteFile(Manifest(), torn));
    quillmoth::ManifestDigest digest;
    ASSERT_EQ(quillmoth::ReadManifest(m_tree.Root(), &digest), quillmoth::ManifestRead::kOk);
    EXPECT_EQ(digest.records, 1u);
    EXPECT_TRUE(digest.tornLastLine);
    // The writer is dropped at once without an append: opening alone has to cut the tail off.
    EXPECT_NE(Open(), nullptr);
    EXPECT_EQ(ReadFile(Manifest()), whole);
}

// A failed picture is in neither list of links, so a later run may ask for it again, whereas
// duplicates and pictures too small go to passedOverUrls. Its number still counts: highestIndex is
// 4 because of the failed record.
TEST_F(ManifestFiles, DuplicatesAndPicturesTooSmallAreSettledToo) {
    ManifestRecord duplicate = Failed(SEARCH_ENGINE_BING, 2, "http://b/2");
    duplicate.status = PictureOutcome::kDuplicate;
    ManifestRecord tooSmall = Failed(SEARCH_ENGINE_BING, 3, "http://b/3");
    tooSmall.status = PictureOutcome::kTooSmall;
    ASSERT_TRUE(WriteFile(
        Manifest(),
        quillmoth::ManifestLine(Saved(SEARCH_ENGINE_BING, 1, "http://b/1")) + "\n" +
            quillmoth::ManifestLine(duplicate) + "\n" + quillmoth::ManifestLine(tooSmall) + "\n" +
            quillmoth::ManifestLine(Failed(SEARCH_ENGINE_BING, 4, "http://b/4")) + "\n"));
    quillmoth::ManifestDigest digest;
    ASSERT_EQ(quillmoth::ReadManifest(m_tree.Root(), &digest), quillmoth::ManifestRead::kOk);
    EXPECT_EQ(digest.savedUrls, std::vector<std::string>{"http://b/1"});
    EXPECT_EQ(digest.passedOverUrls, (std::vector<std::string>{"http://b/2", "http://b/3"}));
    EXPECT_EQ(digest.savedCount[SEARCH_ENGINE_BING], 1);
    EXPECT_EQ(digest.duplicateCount[SEARCH_ENGINE_BING], 1);
    EXPECT_EQ(digest.tooSmallCount[SEARCH_ENGINE_BING], 1);
    EXPECT_EQ(digest.highestIndex[SEARCH_ENGINE_BING], 4);
}

}  // namespace
