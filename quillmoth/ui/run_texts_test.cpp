// SPDX-License-Identifier: MIT
// The dialog's words for a run's state: the engines' rows and the line that ends a run's log.

#include "quillmoth/ui/run_texts.h"

#include <gtest/gtest.h>

using namespace quillmoth;
using namespace std::chrono_literals;

namespace {

// Checks the run's wording on states built by hand, with no crawl and no window. This helper makes
// an engine that took part in the run; the tests set further fields on it where a row needs them.
// One test reads the progress rows of engines in different situations, the other goes through a
// table of run endings and compares the whole closing line.
EngineRunState Engine(bool running, CrawlEnd end, std::int64_t saved = 0) {
    EngineRunState engine;
    engine.ran = true;
    engine.running = running;
    engine.end = end;
    engine.saved = saved;
    return engine;
}

TEST(RunTexts, EachRowSaysWhatItsEngineDoes) {
    RunState state;
    state.phase = RunPhase::kRunning;
    // The end given to a running engine must not show: the row is expected to read as downloading,
    // not as stopped.
    state.engines[SEARCH_ENGINE_BAIDU] = Engine(true, CrawlEnd::kStopped, 3);
    state.engines[SEARCH_ENGINE_BAIDU].activity = EngineActivity::kDownloading;
    state.engines[SEARCH_ENGINE_BAIDU].pagesFetched = 2;
    state.engines[SEARCH_ENGINE_BAIDU].failed = 1;
    // 7400 ms is not a whole number of seconds, so the expected 7 shows that the time is cut, not
    // rounded up.
    state.engines[SEARCH_ENGINE_BAIDU].slowPicture = SlowPicture{u"http://p/1.jpg", 7400ms};
    state.engines[SEARCH_ENGINE_BING] = Engine(true, CrawlEnd::kStopped);
    state.engines[SEARCH_ENGINE_BING].activity = EngineActivity::kWaitingAfterRefusal;
    state.engines[SEARCH_ENGINE_SOGOU] = Engine(false, CrawlEnd::kUnreachable);
    // 360 not ticked.
    const EngineProgressRows rows = ProgressRowsOf(state, 40);
    EXPECT_TRUE(rows[SEARCH_ENGINE_BAIDU].bShown);
    EXPECT_EQ(rows[SEARCH_ENGINE_BAIDU].strState, QStringLiteral("正在下载"));
    EXPECT_EQ(rows[SEARCH_ENGINE_BAIDU].nPages, 2);
    EXPECT_EQ(rows[SEARCH_ENGINE_BAIDU].nSaved, 3);
    EXPECT_EQ(rows[SEARCH_ENGINE_BAIDU].nFailed, 1);
    EXPECT_EQ(rows[SEARCH_ENGINE_BAIDU].nMax, 40);
    EXPECT_EQ(rows[SEARCH_ENGINE_BAIDU].strSlowLink, QStringLiteral("http://p/1.jpg"));
    EXPECT_EQ(rows[SEARCH_ENGINE_BAIDU].nSlowSeconds, 7);
    EXPECT_EQ(rows[SEARCH_ENGINE_BING].strState, QStringLiteral("等待（被拒绝后）"));
    // An engine that is running but has no slow picture leaves the link empty.
    EXPECT_EQ(rows[SEARCH_ENGINE_BING].strSlowLink, QString());
    EXPECT_EQ(rows[SEARCH_ENGINE_SOGOU].strState, QStringLiteral("已结束：无法连接搜索引擎"));
    // An engine left at its default state has not run, so its row stays hidden.
    EXPECT_FALSE(rows[SEARCH_ENGINE_360].bShown);
    // Only the activity changes here; the same state is then read without a maximum, which must
    // leave nMax empty rather than 0.
    state.engines[SEARCH_ENGINE_BAIDU].activity = EngineActivity::kSearching;
    EXPECT_EQ(ProgressRowsOf(state, std::nullopt)[SEARCH_ENGINE_BAIDU].strState,
              QStringLiteral("正在搜索"));
    EXPECT_FALSE(ProgressRowsOf(state, std::nullopt)[SEARCH_ENGINE_BAIDU].nMax);
}

TEST(RunTexts, TheEndLineSaysHowTheRunEndedAndWhereItsPicturesAre) {
    struct Row {
        const char* name;
        RunEnd end;
        // The position in this list is the engine's index, so the failure row's three entries are
        // expected under the names 百度, 必应 and 搜狗, in that order.
        std::vector<EngineRunState> engines;  // from Baidu on
        bool folderKept;
        QString line;
    };
    // Every row passes this folder, also those with `folderKept` false, whose expected lines show
    // that the path is then left out.
    const QString folder = QStringLiteral("/home/u/图片/猫_20261231101010/");
    // The last two rows mark the border of failure: three engines that all failed give the failure
    // line with each reason, while one kDry beside a kUnreachable is enough for a finished run,
    // and the unreachable engine is not mentioned.
    const Row rows[] = {
        {"finished",
         RunEnd::kCrawlsEnded,
         {Engine(false, CrawlEnd::kDry, 5), Engine(false, CrawlEnd::kMax, 9)},
         true,
         QStringLiteral("下载完成。图片保存在：") + folder},
        {"stopped",
         RunEnd::kStopped,
         {Engine(false, CrawlEnd::kStopped, 5)},
         true,
         QStringLiteral("下载已停止。图片保存在：") + folder},
        {"stopped before a picture was saved",
         RunEnd::kStopped,
         {Engine(false, CrawlEnd::kStopped)},
         false,
         QStringLiteral("下载已停止。没有保存图片。")},
        {"every engine failed",
         RunEnd::kCrawlsEnded,
         {Engine(false, CrawlEnd::kUnreachable), Engine(false, CrawlEnd::kFolder),
          Engine(false, CrawlEnd::kRefused)},
         false,
         QStringLiteral("下载失败：百度无法连接搜索引擎，必应保存目录无法写入，搜狗被搜索引擎拒绝。"
                        "没有保存图片。")},
        {"one engine failed, another found nothing",
         RunEnd::kCrawlsEnded,
         {Engine(false, CrawlEnd::kUnreachable), Engine(false, CrawlEnd::kDry)},
         false,
         QStringLiteral("下载完成。没有保存图片。")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunState state;
        state.phase = RunPhase::kEnded;
        state.end = row.end;
        // Engines beyond the row's list keep their defaults and count as not run; otherwise they
        // would keep the failure row from being a failure.
        for (std::size_t engine = 0; engine < row.engines.size(); ++engine) {
            state.engines[engine] = row.engines[engine];
        }
        // Compared as UTF-8 std::string, which a failed check prints as text.
        EXPECT_EQ(RunEndLine(state, folder, row.folderKept).toStdString(), row.line.toStdString());
    }
}

}  // namespace
