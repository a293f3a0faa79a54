// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/manifest_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using quillmoth::ManifestRecord;
using quillmoth::PictureOutcome;

// Builds a small save folder with two runs, exports it in both formats, and has Python's own
// parsers read the result, so that the escaping is judged by an independent reader. Record makes
// the manifest entries, SetUp writes them into the two run folders, and Exported runs the export
// and returns the table's text. The main test then compares the report's counts and the reader's
// printout with fixed expectations. A separate test covers the parsing of format names.
ManifestRecord Record(const std::string& keyword, std::int32_t index, PictureOutcome status) {
    ManifestRecord record;
    record.keyword = keyword;
    record.engine = quillmoth::SEARCH_ENGINE_SOGOU;
    record.page = 1;
    record.index = index;
    record.url = "http://p.example/" + std::to_string(index) + ".jpg";
    record.status = status;
    if (status == PictureOutcome::kSaved) {
        record.file = "sogou/" + std::to_string(index) + "_a.jpg";
        record.width = 800;
        record.phash = "00000000ffffffff";
    } else {
        // Holds a comma, quotes and a line end at once, the characters that force a CSV cell to be
        // quoted.
        record.reason = "a reason, with \"quotes\",\nand a line end";
        // Points out of the run folder, so the export has to take the "../" back.
        record.matched = "../other_20260101000000/bing/2_b.jpg";
    }
    return record;
}

// Two runs, one of them nested by its keyword, each with a manifest; the second ends in a torn
// line and holds one damaged line before it.
class ManifestExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path first = m_clsRoot / "猫_20260101000000";
        const fs::path second = m_clsRoot / "a" / "b_20260102000000";
        fs::create_directories(first);
        fs::create_directories(second);
        ASSERT_TRUE(testing_support::WriteFile(
            first / quillmoth::kManifestFileName,
            quillmoth::ManifestLine(Record("猫", 1, PictureOutcome::kSaved)) + "\n" +
                quillmoth::ManifestLine(Record("猫", 2, PictureOutcome::kNearDuplicate)) + "\n"));
        ASSERT_TRUE(testing_support::WriteFile(
            second / quillmoth::kManifestFileName,
            quillmoth::ManifestLine(Record("a/b", 1, PictureOutcome::kSaved)) + "\n{oops\n" +
                quillmoth::ManifestLine(Record("a/b", 3, PictureOutcome::kSaved)) + "\n" +
                R"({"keyword": "a/b", "engine": "so)"));
    }

    std::string Exported(quillmoth::ExportFormat format, quillmoth::ExportReport* report) {
        // The table lies inside the folder being exported, but its name is not that of a manifest,
        // so the search passes over it; it is removed again before the next format runs.
        const fs::path out = m_clsRoot / "table.out";
        std::FILE* file = std::fopen(out.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_TRUE(quillmoth::ExportManifests(m_clsRoot, format, file, report));
        std::fclose(file);
        const std::string text = testing_support::ReadFile(out);
        fs::remove(out);
        return text;
    }

    testing_support::CTestTree m_clsTree;
    // Initialised from m_clsTree, so it must stay declared after it.
    fs::path m_clsRoot{m_clsTree.Root()};
};

// Python's csv and json modules read the same table: every record of both runs, paths from the
// save folder, the damaged line reported, the torn one left out.
TEST_F(ManifestExportTest, OtherReadersSeeOneTableOfEveryRun) {
    // newline='' lets the csv module see the line end inside a quoted cell, and ascii() prints it
    // as \n, which keeps one output line per row.
    const char* const kReader =
        "import csv, json, sys\n"
        "path, kind = sys.argv[1], sys.argv[2]\n"
        "if kind == 'csv':\n"
        "    rows = list(csv.DictReader(open(path, newline='', encoding='utf-8')))\n"
        "else:\n"
        "    rows = [json.loads(l) for l in open(path, encoding='utf-8')]\n"
        "for r in rows:\n"
        "    print(r['run'], r['keyword'], r['index'], r['status'], r['file'], r['matched'],\n"
        "          ascii(r['reason']), r['width'], r['phash'])\n";
    // Both formats go through the same steps; only the reading of null differs below.
    for (const auto format : {quillmoth::ExportFormat::kCsv, quillmoth::ExportFormat::kJsonLines}) {
        const bool csv = format == quillmoth::ExportFormat::kCsv;
        SCOPED_TRACE(csv ? "csv" : "jsonl");
        quillmoth::ExportReport report;
        const std::string table = Exported(format, &report);
        EXPECT_EQ(report.manifests, 2u);
        // Two records from each manifest; the damaged and the torn line add none.
        EXPECT_EQ(report.rows, 4u);
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_NE(report.problems[0].find("line 2"), std::string::npos);
        const fs::path saved = m_clsRoot / "table.txt";
        ASSERT_TRUE(testing_support::WriteFile(saved, table));
        const auto read = testing_support::RunTool(
            {"python3", "-c", kReader, saved.string(), csv ? "csv" : "jsonl"});
        ASSERT_EQ(read.status, 0) << read.err;
        // DictReader gives an empty cell back as an empty string, while JSON null becomes None.
        const std::string none = csv ? "" : "None";
        const std::string reason = "'a reason, with \"quotes\",\\nand a line end'";
        // The nested run comes first because "a" sorts before the UTF-8 bytes of "猫". The hash
        // keeps its leading zeros, as it travels as a string and not as a number. In the last row
        // the matched path has lost its "../" and begins at the save folder.
        EXPECT_EQ(read.out, "a/b_20260102000000 a/b 1 saved a/b_20260102000000/sogou/1_a.jpg " +
                                none + " " + (csv ? "''" : "None") + " 800 00000000ffffffff\n" +
                                "a/b_20260102000000 a/b 3 saved a/b_20260102000000/sogou/3_a.jpg " +
                                none + " " + (csv ? "''" : "None") + " 800 00000000ffffffff\n" +
                                "猫_20260101000000 猫 1 saved 猫_20260101000000/sogou/1_a.jpg " +
                                none + " " + (csv ? "''" : "None") + " 800 00000000ffffffff\n" +
                                "猫_20260101000000 猫 2 near-duplicate " + none +
                                " other_20260101000000/bing/2_b.jpg " + reason + " " + none + " " +
                                none + "\n");
    }
}

// Names are matched exactly: "CSV" in capitals is refused just like an unknown format.
TEST(ExportFormatOf, NamesTheFormats) {
    EXPECT_EQ(quillmoth::ExportFormatOf("jsonl"), quillmoth::ExportFormat::kJsonLines);
    EXPECT_EQ(quillmoth::ExportFormatOf("csv"), quillmoth::ExportFormat::kCsv);
    EXPECT_FALSE(quillmoth::ExportFormatOf("parquet").has_value());
    EXPECT_FALSE(quillmoth::ExportFormatOf("CSV").has_value());
}

}  // namespace
