// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/harvest_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "brasswick.h"
#include "platform/internet/internet.h"
#include "platform/time_class.h"
#include "testing/environment_override.h"
#include "testing/file_contents.h"
#include "testing/file_tree.h"
#include "testing/hostile_http_server.h"
#include "testing/loopback_http_server.h"
#include "testing/result_page.h"
#include "testing/wide_text.h"

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using namespace platform;

// These runs are the classic ones, one picture after another (a record reads the setting when it is
// made); picture_flight_test.cpp runs several at once.
const bool kOnePictureAtATime = setenv("QUILLMOTH_PARALLEL", "1", 1) == 0;
using namespace quillmoth;
using namespace testing_support;

// Records what the run shows; the view is kept exactly as a text control would keep it.
class CRecordingFrontEnd : public IRunFrontEnd {
  public:
    // The ticks are fixed here, before any run starts, so IsEngineTicked can read them from the
    // run's threads without taking the mutex.
    explicit CRecordingFrontEnd(std::vector<ENUM_SEARCH_ENGINE> ticked) {
        for (const ENUM_SEARCH_ENGINE engine : ticked) {
            m_bTicked[engine] = true;
        }
    }
    // Replaces the text instead of adding to it and counts the call, so a test can tell how many
    // runs began a fresh view on the same front end.
    void ResetLogView(const CStringW& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strView = text;
        ++m_nResets;
    }
    // The sleep comes before the lock is taken. Other workers can therefore go on appending while
    // the slow line is held up, which is what lets one worker end during another's start.
    void AppendLogView(const CStringW& text) override {
        if (!m_strSlowLine.IsEmpty() && text.View().starts_with(m_strSlowLine.View())) {
            std::this_thread::sleep_for(100ms);  // a slow view while the run starts
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strView += text;
    }
    // Keeps each state in the order told. The thread that reports kStopping is remembered as the
    // finisher, which tells a run finished by its last worker from one stopped by the test thread.
    void OnRunState(const RunState& state) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecStates.push_back(state);
        if (state.phase == RunPhase::kStopping) {
            m_idFinisher = std::this_thread::get_id();
        }
    }
    bool IsEngineTicked(ENUM_SEARCH_ENGINE engine) override { return m_bTicked[engine]; }
    bool NeedsRunLogKept() const override { return m_bNeedsRecord; }
    bool WantsFailureReasons() const override { return m_bWantsReasons; }
    // The count goes up before the first look at `ended`, so a script that spins on Waits() is
    // released as soon as the finish begins waiting. Raising it after the loop would deadlock such
    // a script: the finish would wait for the worker and the worker for the count. ASSERT_LT
    // leaves only this function, so a timeout lets the caller go on with a failure recorded.
    void WaitUntil(const std::function<bool()>& ended) override {
        ++m_nWaits;
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (!ended()) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "a worker never ended";
            std::this_thread::sleep_for(1ms);
        }
    }

    std::string View() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return U8(m_strView);
    }
    // The phases told, each with the end's reason: "running", "stopping", "ended stopped".
    std::vector<std::string> Phases() {
        // The enum values are used directly as indexes into the two tables, so the order of the
        // strings must follow the order of the enumerators. A state without an end reason takes
        // the empty string at index 0, which gives "running" rather than "running" with something
        // after it.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> phases;
        for (const RunState& state : m_vecStates) {
            static constexpr const char* kPhases[] = {"idle", "running", "stopping", "ended"};
            static constexpr const char* kEnds[] = {"", " stopped", " crawls ended"};
            phases.push_back(std::string(kPhases[static_cast<int>(state.phase)]) +
                             kEnds[static_cast<int>(state.end)]);
        }
        return phases;
    }
    std::vector<RunState> States() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecStates;
    }
    int Resets() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nResets;
    }
    std::thread::id Finisher() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_idFinisher;
    }
    // Needs no mutex because the counter is atomic. Worker scripts poll it while the finishing
    // thread is inside WaitUntil.
    int Waits() const { return m_nWaits.load(); }

    // These three settings are read without the mutex, from whichever thread calls in. Changing
    // one during a run would be a data race.
    CStringW m_strSlowLine;        // set before the run starts
    bool m_bNeedsRecord = true;    // likewise
    bool m_bWantsReasons = false;  // likewise

  private:
    bool m_bTicked[SEARCH_ENGINE_COUNT] = {};
    std::mutex m_mutex;
    // Guarded by m_mutex together with the reset count, the states and the finisher's id, since
    // workers and the test thread touch them at the same time.
    CStringW m_strView;
    int m_nResets = 0;
    std::vector<RunState> m_vecStates;
    std::thread::id m_idFinisher;
    std::atomic<int> m_nWaits{0};
};

// A run whose crawl is a script, so that the run control is tested without a network.
class CScriptedRun : public CHarvestRun {
  public:
    using Script = std::function<std::int32_t(CScriptedRun& run, ENUM_SEARCH_ENGINE engine)>;
    // The script runs on each ticked engine's worker thread, so whatever it captures is shared
    // between workers when more than one engine is ticked. It needs an atomic or a mutex of its
    // own in that case.
    CScriptedRun(IRunFrontEnd* frontEnd, Script script)
        : CHarvestRun(frontEnd), m_script(std::move(script)) {}
    ~CScriptedRun() override = default;

    // One slot per engine, written only by that engine's crawl. A slot that is still empty after
    // the run shows that the engine's crawl was never called.
    CStringW m_strFolders[SEARCH_ENGINE_COUNT];
    std::atomic<bool> m_bFolderMade[SEARCH_ENGINE_COUNT] = {};  // the folder existed for the crawl
    std::atomic<int> m_nCrawls{0};

  protected:
    // The folder is stored before the script is called because SaveOnePicture and other scripts
    // read it from m_strFolders. The flag is set after the folder string, so a test that has seen
    // the flag true knows that the crawl got its folder and that the folder was there on disk.
    std::int32_t Crawl(ENUM_SEARCH_ENGINE engine, CInternetSession& /*session*/,
                       const CStringW& engineFolder) override {
        ++m_nCrawls;
        m_strFolders[engine] = engineFolder;
        m_bFolderMade[engine] = std::filesystem::is_directory(U8(engineFolder));
        return m_script(*this, engine);
    }

  private:
    Script m_script;
};

// Polls until the run is idle, which is how a test waits for a run that its last worker finishes
// by itself. A timeout returns from this helper only, so the calling test continues and its
// cleanup lines still run.
void WaitForIdle(CHarvestRun& run) {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (run.GetRunState() != RUN_STATE_IDLE) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the run never finished";
        std::this_thread::sleep_for(1ms);
    }
}

class HarvestRunTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side out of each
        // other's folder. Tests within one process share the name, and TearDown empties it between
        // them.
        m_folder = std::filesystem::temp_directory_path() /
                   ("harvest_run_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Sets the save path afresh for each run. StartRun replaces m_strSavePath with the run folder,
    // so starting again without this would nest the second run's folder inside the first one's.
    void Start(CHarvestRun& run, const char16_t* keyword = u"树莓派") {
        // Built, then moved in: GCC 12 at -O3 takes the assignment from a literal for an
        // overlapping copy (-Wrestrict).
        run.m_strKeyword = CStringW(keyword);
        // The two separators at the end are deliberate extra input: the tests expect run folder
        // paths with a single one between the save folder and the keyword.
        run.m_strSavePath = CStringW(std::u16string(m_folder.u16string()) + u"//");
        run.StartRun();
    }

    std::filesystem::path m_folder;
};

// The shortest possible crawl. The worker ends almost as soon as it starts, which brings its
// finish close to whatever else the test thread is doing.
std::int32_t ReturnAtOnce(CScriptedRun&, ENUM_SEARCH_ENGINE) {
    return 0;
}

// Counts ten pictures with a fixed outcome: numbers 4, 8 and 10 fail and the other seven are
// saved, giving 7 and 3 per engine. All ten are counted before the state is first looked at, so
// the totals do not depend on how early the stop comes.
std::int32_t CountUntilStopped(CScriptedRun& run, ENUM_SEARCH_ENGINE engine) {
    for (int picture = 1; picture <= 10; ++picture) {
        ++run.m_nPicCount[engine];
        run.CountPicture(engine, picture % 4 == 0 || picture == 10 ? PictureOutcome::kFailed
                                                                   : PictureOutcome::kSaved);
    }
    // Holds the worker until the run leaves the running state. A test using this script must call
    // FinishRun, since the run cannot end by itself while this loop turns.
    while (run.m_nRunState.load() == RUN_STATE_RUNNING) {
        std::this_thread::sleep_for(1ms);
    }
    return 0;
}

TEST_F(HarvestRunTest, LastWorkerFinishesTheRunOnItsOwnThread) {
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU, SEARCH_ENGINE_SOGOU});
    CScriptedRun run(&frontEnd, ReturnAtOnce);
    Start(run);
    WaitForIdle(run);

    const std::string view = frontEnd.View();
    // rfind with position 0 can match only at the very start, so this is a prefix check. Baidu's
    // start line must come first although two workers write to the view.
    EXPECT_EQ(view.rfind("百度图片下载线程开启...\r\n", 0), 0u) << view;
    EXPECT_EQ(CountOf(view, "搜狗图片下载线程开启...\r\n"), 1);
    EXPECT_EQ(CountOf(view, "必应"), 1);  // only in the summary
    const std::size_t summary = view.find("*******************************************\r\n");
    // Must be fatal: with npos, the substr call below would throw instead of reporting a failed
    // expectation.
    ASSERT_NE(summary, std::string::npos);
    // A missing line fails here too, because find then returns npos, the largest size_t, which is
    // not below the summary's position.
    EXPECT_LT(view.find("百度图片下载结束...\r\n"), summary);
    EXPECT_LT(view.find("搜狗图片下载结束...\r\n"), summary);
    EXPECT_EQ(view.substr(summary),
              "*******************************************\r\n"
              "*  搜索 “树莓派”结束!\r\n"
              "*  百度下载图片成功0张，失败0张...\r\n"
              "*  必应下载图片成功0张，失败0张...\r\n"
              "*  搜狗下载图片成功0张，失败0张...\r\n"
              "*  360下载图片成功0张，失败0张...\r\n"
              "*******************************************\r\n\r\n");
    // The reason "crawls ended" separates this from a stop by the user, which is told as "ended
    // stopped". The stopping phase is passed through in both cases.
    EXPECT_EQ(frontEnd.Phases(),
              (std::vector<std::string>{"running", "stopping", "ended crawls ended"}));
    EXPECT_NE(frontEnd.Finisher(), std::this_thread::get_id());
    EXPECT_EQ(frontEnd.Waits(), 0);  // a finishing worker waits for nobody

    // The engine folders existed below the run folder (save folder, keyword_14 digits) for the
    // crawls; holding no file at the end, they are gone with the run folder.
    const std::string folder = U8(run.m_strFolders[SEARCH_ENGINE_BAIDU]);
    const std::string prefix = m_folder.string() + "/树莓派_";
    ASSERT_EQ(folder.rfind(prefix, 0), 0u) << folder;
    // Sizes are in bytes of UTF-8. Only the length of the time part is checked here because the
    // clock is not pinned, so its digits are not known beforehand.
    EXPECT_EQ(folder.size(), prefix.size() + 14 + std::string("/百度/").size());
    EXPECT_TRUE(run.m_bFolderMade[SEARCH_ENGINE_BAIDU]);
    EXPECT_TRUE(run.m_bFolderMade[SEARCH_ENGINE_SOGOU]);
    // Bing was not ticked, so its crawl was never called and no folder was handed to it.
    EXPECT_TRUE(run.m_strFolders[SEARCH_ENGINE_BING].IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        // After a run no thread handle and no running flag may be left for any engine, ticked or
        // not, or the next StartRun on the same object would begin from stale state.
        EXPECT_EQ(run.m_hThread[engine], nullptr);
        EXPECT_FALSE(run.m_bRunning[engine].load());
    }
    EXPECT_TRUE(run.m_strLog.IsEmpty());
}

TEST_F(HarvestRunTest, AWorkerEndingBeforeTheNextStartsDoesNotFinishTheRun) {
    // Baidu's worker ends while Sogou's start line is still being shown: Sogou's flag is up
    // already, so the run waits for Sogou instead of finishing without it.
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU, SEARCH_ENGINE_SOGOU});
    // Must match the beginning of the start line exactly, as AppendLogView compares prefixes. The
    // 100 ms delay gives Baidu's worker ample time to end first.
    frontEnd.m_strSlowLine = u"搜狗图片下载线程开启";
    CScriptedRun run(&frontEnd, ReturnAtOnce);
    Start(run);
    WaitForIdle(run);
    const std::string view = frontEnd.View();
    // Finishing too early would show up as a second summary, or as a summary placed before one of
    // Sogou's lines, which the checks below look for.
    EXPECT_EQ(CountOf(view, "*  搜索 “"), 1) << view;
    const std::size_t summary = view.find("*******");
    EXPECT_LT(view.find("搜狗图片下载线程开启..."), summary);
    EXPECT_LT(view.find("搜狗图片下载结束..."), summary);
    EXPECT_LT(view.find("百度图片下载结束..."), summary);
}

TEST_F(HarvestRunTest, ConfirmedStopWaitsForEveryWorkerThenSummarises) {
    CRecordingFrontEnd frontEnd(
        {SEARCH_ENGINE_BAIDU, SEARCH_ENGINE_BING, SEARCH_ENGINE_SOGOU, SEARCH_ENGINE_360});
    // The workers hold on after the stop until the finish is waiting for them, so that the
    // finish always finds them still running, however busy the machine.
    CScriptedRun run(&frontEnd, [&frontEnd](CScriptedRun& scripted, ENUM_SEARCH_ENGINE engine) {
        CountUntilStopped(scripted, engine);
        while (frontEnd.Waits() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        return 0;
    });
    Start(run, u"猫");
    // A running state is certain here however long the sleep lasts, because none of the four
    // workers can return before the stop.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(run.GetRunState(), RUN_STATE_RUNNING);
    run.FinishRun();
    // FinishRun is synchronous: when it returns, the workers have ended, the summary is in the
    // view and the state is idle, so no WaitForIdle is needed.
    EXPECT_EQ(run.GetRunState(), RUN_STATE_IDLE);
    EXPECT_GT(frontEnd.Waits(), 0);
    // On a stop the calling thread does the finishing itself, in contrast to a run whose last
    // worker ends it.
    EXPECT_EQ(frontEnd.Finisher(), std::this_thread::get_id());

    const std::string view = frontEnd.View();
    const std::size_t summary = view.find("*******");
    ASSERT_NE(summary, std::string::npos);
    for (const char* end : {"百度图片下载结束...", "必应图片下载结束...", "搜狗图片下载结束...",
                            "360图片下载结束..."}) {
        SCOPED_TRACE(end);
        EXPECT_LT(view.find(end), summary);
    }
    EXPECT_NE(view.find("*  搜索 “猫”结束!\r\n"), std::string::npos);
    for (const char* line :
         {"*  百度下载图片成功7张，失败3张...", "*  必应下载图片成功7张，失败3张...",
          "*  搜狗下载图片成功7张，失败3张...", "*  360下载图片成功7张，失败3张..."}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(CountOf(view, line), 1);
    }
    // The run's own picture counters are back at zero by now, so the totals of a finished run have
    // to be taken from the last RunState, as below.
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        EXPECT_EQ(run.m_nPicCount[engine], 0);
    }
    // The end tells the summary's counts, per engine and over all, and why the run ended.
    const std::vector<RunState> states = frontEnd.States();
    // Exactly running, stopping and ended. The fatal check also protects the use of back() on the
    // next line from an empty vector.
    ASSERT_EQ(states.size(), 3u);
    const RunState& ended = states.back();
    EXPECT_EQ(ended.phase, RunPhase::kEnded);
    EXPECT_EQ(ended.end, RunEnd::kStopped);
    // Four engines with seven saved and three failed each: 4 x 7 = 28 and 4 x 3 = 12.
    EXPECT_EQ(ended.totals.saved, 28);
    EXPECT_EQ(ended.totals.failed, 12);
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        SCOPED_TRACE(static_cast<int>(engine));
        EXPECT_TRUE(ended.engines[engine].ran);
        EXPECT_FALSE(ended.engines[engine].running);
        EXPECT_EQ(ended.engines[engine].saved, 7);
        EXPECT_EQ(ended.engines[engine].failed, 3);
    }
}

TEST_F(HarvestRunTest, WorkersEndingTogetherFinishTheRunOnce) {
    // The collision depends on thread timing, so it is tried fifty times, with a new front end and
    // run in each round to keep the rounds independent.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        CRecordingFrontEnd frontEnd(
            {SEARCH_ENGINE_BAIDU, SEARCH_ENGINE_BING, SEARCH_ENGINE_SOGOU, SEARCH_ENGINE_360});
        std::atomic<int> arrived{0};
        CScriptedRun run(&frontEnd, [&](CScriptedRun&, ENUM_SEARCH_ENGINE) {
            ++arrived;
            // A barrier: no worker returns until all of them have arrived, which makes them end as
            // close together as possible. It opens only because every engine is ticked above; with
            // one left out, the count would never reach SEARCH_ENGINE_COUNT and the workers would
            // spin for good.
            while (arrived.load() < SEARCH_ENGINE_COUNT) {
                std::this_thread::yield();
            }
            return 0;
        });
        Start(run);
        WaitForIdle(run);
        const std::string view = frontEnd.View();
        EXPECT_EQ(CountOf(view, "*  搜索 “"), 1) << view;
        // Counts the four workers' end lines only. The summary's heading also has the word for the
        // end, but with an exclamation mark after it, so it does not match.
        EXPECT_EQ(CountOf(view, "结束...\r\n"), 4);
    }
}

TEST_F(HarvestRunTest, StopWhileTheLastWorkerFinishesEndsOnce) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_360});
        CScriptedRun run(&frontEnd, ReturnAtOnce);
        Start(run);
        run.FinishRun();  // races the worker's own finish
        // Whichever thread wins the finish, FinishRun may return only when the run is idle. The
        // single summary below shows that the loser did not finish it a second time.
        EXPECT_EQ(run.GetRunState(), RUN_STATE_IDLE);
        EXPECT_EQ(CountOf(frontEnd.View(), "*  搜索 “"), 1);
    }
}

TEST_F(HarvestRunTest, BackToBackRunsStartFromZero) {
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BING});
    std::vector<std::int32_t> countsAtStart;
    std::mutex countsMutex;
    // Each run raises the counter by five and reports four saved and one failed. If anything were
    // carried over, the second run would see 5 instead of 0 at its start, and its summary would
    // differ from 4 and 1.
    CScriptedRun run(&frontEnd, [&](CScriptedRun& self, ENUM_SEARCH_ENGINE engine) {
        {
            std::lock_guard<std::mutex> lock(countsMutex);
            countsAtStart.push_back(self.m_nPicCount[engine]);
        }
        self.m_nPicCount[engine] += 5;
        for (int picture = 1; picture <= 5; ++picture) {
            self.CountPicture(engine,
                              picture == 5 ? PictureOutcome::kFailed : PictureOutcome::kSaved);
        }
        self.AppendLog(u"picture line");
        return 0;
    });
    for (int runIndex = 0; runIndex < 3; ++runIndex) {
        Start(run);
        WaitForIdle(run);
        const std::string view = frontEnd.View();
        // The first line of each run replaced the view: only this run is shown.
        EXPECT_EQ(view.rfind("必应图片下载线程开启...\r\n", 0), 0u);
        EXPECT_EQ(CountOf(view, "picture line"), 1);
        EXPECT_NE(view.find("*  必应下载图片成功4张，失败1张...\r\n"), std::string::npos);
    }
    // One reset per run, so the lines after the first are appended rather than replacing the view
    // again.
    EXPECT_EQ(frontEnd.Resets(), 3);
    EXPECT_EQ(countsAtStart, (std::vector<std::int32_t>{0, 0, 0}));
}

// The record, m_strLog, is separate from the view. The view must come out the same in both rows,
// while the record is filled only when the front end asks for it.
TEST_F(HarvestRunTest, TheRecordIsKeptOnlyForAFrontEndThatReadsIt) {
    struct Row {
        const char* name;
        bool needsRecord;
        const char* record;
    };
    const Row rows[] = {
        {"a front end that reads the record", true, "必应图片下载线程开启...\r\npicture line\r\n"},
        {"one that only shows the lines", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BING});
        frontEnd.m_bNeedsRecord = row.needsRecord;
        std::string record;
        // The only writer of the log while the one worker runs is that worker.
        CScriptedRun run(&frontEnd, [&](CScriptedRun& self, ENUM_SEARCH_ENGINE) {
            self.AppendLog(u"picture line");
            // Copied from inside the crawl because the run empties its record when it finishes, as
            // checked further down. After WaitForIdle there would be nothing left to compare.
            record = U8(self.m_strLog);
            return 0;
        });
        // The second pass shows that the record starts empty again: its expected text has the
        // start line and the picture line once, not twice.
        for (int runIndex = 0; runIndex < 2; ++runIndex) {
            Start(run);
            WaitForIdle(run);
            EXPECT_EQ(record, row.record);
            const std::string view = frontEnd.View();
            EXPECT_EQ(
                view.rfind("必应图片下载线程开启...\r\npicture line\r\n必应图片下载结束...\r\n", 0),
                0u)
                << view;
            EXPECT_NE(view.find("*  必应下载图片成功0张，失败0张...\r\n"), std::string::npos);
            EXPECT_TRUE(run.m_strLog.IsEmpty());
        }
        EXPECT_EQ(frontEnd.Resets(), 2) << "each run's first line replaces the view";
    }
}

TEST_F(HarvestRunTest, StartWhileRunningAndFinishWhileIdleChangeNothing) {
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU});
    CScriptedRun run(&frontEnd, CountUntilStopped);
    // A stop without a run must leave no trace: neither a phase told to the front end nor a
    // summary.
    run.FinishRun();
    EXPECT_EQ(run.GetRunState(), RUN_STATE_IDLE);
    EXPECT_TRUE(frontEnd.Phases().empty());

    Start(run);
    // At this point m_strSavePath already names the run folder. A second start that got through
    // would build another folder below it and change the path, which the comparison after StartRun
    // would show.
    const CStringW runFolder = run.m_strSavePath;
    run.StartRun();  // ignored: a run is under way
    EXPECT_EQ(run.m_strSavePath, runFolder);
    run.FinishRun();
    EXPECT_EQ(CountOf(frontEnd.View(), "百度图片下载线程开启..."), 1);
}

TEST_F(HarvestRunTest, UnusableHostSettingMeansNoPageAtAll) {
    // The real crawl: a host setting it cannot use opens no connection, so Bing's first page
    // cannot be fetched, and the log says why instead of claiming no results.
    setenv("QUILLMOTH_BING_HOST", "gopher://example", 1);
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BING});
    // Uses CHarvestRun itself rather than the scripted class, since the behaviour under test lies
    // in the real Crawl.
    CHarvestRun run(&frontEnd);
    Start(run);
    WaitForIdle(run);
    unsetenv("QUILLMOTH_BING_HOST");
    const std::string view = frontEnd.View();
    // The expected prefix runs on into the summary's row of stars. That leaves no room for any
    // further line, such as one about missing results, between the reason and the end of the
    // crawl.
    EXPECT_EQ(view.rfind("必应图片下载线程开启...\r\n必应图片搜索页无法打开，原因是：URL 无效。\r\n"
                         "必应图片下载结束...\r\n*******",
                         0),
              0u)
        << view;
}

TEST_F(HarvestRunTest, FirstPageThatCannotBeFetchedSaysWhy) {
    // The low-speed window is short, so that a dripping page ends within seconds.
    const InternetLimits earlier = GetInternetLimits();
    // The earlier limits are put back on the last line of the test, so that later tests in the
    // process do not run with the short window. A timeout in WaitForIdle does not skip that line.
    SetInternetLimits({3000, 30, 1024, 2});
    struct Row {
        const char* name;
        HostileRoute page;
        std::string reason;
    };
    const Row rows[] = {
        {"server error", HostileReply(500, "text/html", "<html>busy</html>"), "HTTP 状态 500"},
        {"not found", HostileReply(404, "text/html", "<html>gone</html>"), "HTTP 状态 404"},
        {"page dripping at 4 bytes a second", HostileDrip("<html>", 0, 4), "操作超时。"},
        {"connection reset in the page", HostileReset("<html><body>"), "与服务器的连接已被重置。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row, so that its list of targets holds the requests of this row
        // alone. It is declared before the run and therefore outlives it.
        CHostileHttpServer server;
        server.Route("/i?q=", row.page);
        const CEnvironmentOverride host("QUILLMOTH_360_HOST", server.BaseUrl());
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_360});
        CHarvestRun run(&frontEnd);
        Start(run);
        WaitForIdle(run);
        EXPECT_EQ(
            frontEnd.View().rfind("360图片下载线程开启...\r\n360图片搜索页无法打开，原因是：" +
                                      row.reason + "\r\n360图片下载结束...\r\n*****",
                                  0),
            0u)
            << frontEnd.View();
        EXPECT_EQ(server.Targets().size(), 1u) << "no follow-up page after the first failed";
    }
    SetInternetLimits(earlier);
}

TEST_F(HarvestRunTest, StopPastItsGraceAbandonsThePictureInProgress) {
    // A picture that would take days: above the low-speed limit, 2 GiB announced.
    CHostileHttpServer server;
    server.Route("/i?q=", HostileReply(200, "text/html",
                                       So360ResultPage({server.BaseUrl() + "/drip.jpg",
                                                        server.BaseUrl() + "/next.jpg"})));
    // 2ull << 30 is 2147483648 bytes. At 3000 bytes a second that takes about 715800 seconds, or
    // more than eight days, so the transfer can end within the test only by being abandoned.
    server.Route("/drip.jpg", HostileDrip(kJpegStart, 2ull << 30, 3000));
    server.Route("/next.jpg", HostileReply(200, "image/jpeg", kJpegStart));
    const CEnvironmentOverride host("QUILLMOTH_360_HOST", server.BaseUrl());
    // One second of grace is what FinishRun grants the transfer before giving it up, and it keeps
    // the test short.
    const CEnvironmentOverride grace("QUILLMOTH_STOP_GRACE_SECONDS", "1");
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_360});
    CHarvestRun run(&frontEnd);
    Start(run);
    const auto limit = std::chrono::steady_clock::now() + 20s;
    // Two requests are the result page and the first picture. Stopping before the second would end
    // the run with no picture in progress, and the failed count below would be 0 instead of 1.
    while (server.Targets().size() < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the picture was never asked for";
        std::this_thread::sleep_for(1ms);
    }
    // The picture in progress has a number but no outcome yet: it is neither saved nor failed.
    EXPECT_EQ(run.GetRunProgress().saved, 0);
    EXPECT_EQ(run.GetRunProgress().failed, 0);
    run.FinishRun();
    EXPECT_EQ(run.GetRunState(), RUN_STATE_IDLE);
    // The abandoned picture counts as failed in the progress, which keeps the last run's
    // totals after its finish.
    EXPECT_EQ(run.GetRunProgress().saved, 0);
    // GetRunProgress still answers after the run is idle. The totals stay until the next StartRun,
    // unlike the m_nPicCount counters, which the finish clears.
    EXPECT_EQ(run.GetRunProgress().failed, 1);
    const std::string link = server.BaseUrl() + "/drip.jpg";
    EXPECT_EQ(frontEnd.View(),
              "360图片下载线程开启...\r\n360下载“树莓派”第1页 第1张...失败! 图片URL为:" + link +
                  "\r\n360图片下载结束...\r\n"
                  "*******************************************\r\n"
                  "*  搜索 “树莓派”结束!\r\n"
                  "*  百度下载图片成功0张，失败0张...\r\n"
                  "*  必应下载图片成功0张，失败0张...\r\n"
                  "*  搜狗下载图片成功0张，失败0张...\r\n"
                  "*  360下载图片成功0张，失败1张...\r\n"
                  "*******************************************\r\n\r\n");
    // The run stayed stopping all through the wait.
    EXPECT_EQ(frontEnd.Phases(),
              (std::vector<std::string>{"running", "stopping", "ended stopped"}));
    // Still the page and the dripping picture. The second link on the page, next.jpg, must not be
    // requested once the run is stopping.
    EXPECT_EQ(server.Targets().size(), 2u) << "nothing asked for after the stop";
    // The abandoned picture left nothing behind, not even a temporary.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder)) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
    // The next run's transfers are not abandoned.
    server.Route("/drip.jpg", HostileReply(200, "image/jpeg", kJpegStart + "rest"));
    Start(run);
    WaitForIdle(run);
    EXPECT_NE(frontEnd.View().find("*  360下载图片成功2张，失败0张..."), std::string::npos)
        << frontEnd.View();
    // The next run counted from zero.
    EXPECT_EQ(run.GetRunProgress().saved, 2);
    EXPECT_EQ(run.GetRunProgress().failed, 0);
}

TEST_F(HarvestRunTest, AFailedPicturesReasonFollowsItsLineOnlyWhereTheFrontEndWantsIt) {
    CHostileHttpServer server;
    server.Route("/i?q=", HostileReply(200, "text/html",
                                       So360ResultPage({server.BaseUrl() + "/gone.jpg",
                                                        server.BaseUrl() + "/drip.jpg"})));
    server.Route("/gone.jpg", HostileReply(404, "text/html", "<html>gone</html>"));
    server.Route("/drip.jpg", HostileDrip(kJpegStart, 2ull << 30, 3000));
    const CEnvironmentOverride host("QUILLMOTH_360_HOST", server.BaseUrl());
    const CEnvironmentOverride grace("QUILLMOTH_STOP_GRACE_SECONDS", "1");
    const std::string line =
        "360下载“树莓派”第1页 第1张...失败! 图片URL为:" + server.BaseUrl() + "/gone.jpg";
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted ? "wanted" : "not wanted");
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_360});
        frontEnd.m_bWantsReasons = wanted;
        CHarvestRun run(&frontEnd);
        // The server is shared by both passes and its list of targets keeps growing, so the
        // requests of this pass are counted from here.
        const std::size_t asked = server.Targets().size();
        Start(run);
        const auto limit = std::chrono::steady_clock::now() + 20s;
        // Three requests: the result page, the missing picture and the dripping one. The third
        // shows that the first picture's failure is over, because these runs take one picture
        // after another.
        while (server.Targets().size() < asked + 3) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the pictures were not asked for";
            std::this_thread::sleep_for(1ms);
        }
        // The second picture drips: the engine is downloading.
        EXPECT_EQ(run.CurrentRunState().engines[SEARCH_ENGINE_360].activity,
                  EngineActivity::kDownloading);
        run.FinishRun();
        const std::string view = frontEnd.View();
        if (wanted) {
            // The reason stands in brackets after the link and before the line break, on the same
            // line as the failure.
            EXPECT_NE(view.find(line + "（原因：HTTP 状态 404）\r\n"), std::string::npos) << view;
        } else {
            EXPECT_NE(view.find(line + "\r\n"), std::string::npos) << view;  // byte for byte
        }
    }
}

// The clock pinned for one test: run folders get a name known beforehand.
class CPinnedClock {
  public:
    CPinnedClock() { PinClock(1425621909); }  // 2015-03-06 06:05:09 UTC
    ~CPinnedClock() { UnpinClock(); }
    CPinnedClock(const CPinnedClock&) = delete;
    CPinnedClock& operator=(const CPinnedClock&) = delete;
};

// A picture saved by a scripted crawl: a file in the engine folder it was given.
std::int32_t SaveOnePicture(CScriptedRun& run, ENUM_SEARCH_ENGINE engine) {
    std::ofstream(U8(run.m_strFolders[engine]) + "1_a.jpg") << "picture";
    return 0;
}

// Every folder below `root`, as paths relative to it.
std::vector<std::string> FoldersBelow(const std::filesystem::path& root) {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_directory() && !entry.is_symlink()) {
            folders.push_back(std::filesystem::relative(entry.path(), root).string());
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

TEST_F(HarvestRunTest, KeywordsNeverLeadOutOfTheSaveFolder) {
    const CPinnedClock pinned;
    struct Row {
        const char* name;
        const char16_t* keyword;
    };
    const Row rows[] = {
        {"parents", u"../../ESCAPED"},
        {"parent alone", u".."},
        {"parent inside", u"a/../../b"},
        {"current", u"./."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(m_folder);
        // The save folder lies three levels down so that an escape would still land where
        // FoldersBelow can see it. Taken literally, "../../ESCAPED" would lead from a/b/save to
        // a/ESCAPED, which is inside m_folder but outside the save folder.
        const std::filesystem::path save = m_folder / "a" / "b" / "save";
        std::filesystem::create_directories(save);
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU});
        CScriptedRun run(&frontEnd, SaveOnePicture);
        // The fields are set here rather than through Start, which would use m_folder itself as
        // the save folder.
        run.m_strKeyword = row.keyword;
        run.m_strSavePath = CStringW(save.u16string());
        run.StartRun();
        WaitForIdle(run);
        // The picture is below the save folder, and nothing was made anywhere else.
        const std::filesystem::path picture = U8(run.m_strFolders[SEARCH_ENGINE_BAIDU]) + "1_a.jpg";
        EXPECT_TRUE(std::filesystem::exists(picture));
        // Resolves dots and links before comparing. A plain prefix check on the path as built
        // would accept one that starts in the save folder and then climbs out of it.
        const std::string inside = std::filesystem::weakly_canonical(picture).string();
        EXPECT_EQ(inside.rfind(save.string() + "/", 0), 0u) << inside;
        // Looks at folders as well as the picture, since a stray folder made outside would
        // otherwise go unnoticed while the picture itself is in the right place.
        for (const std::string& folder : FoldersBelow(m_folder)) {
            EXPECT_TRUE(folder == "a" || folder == "a/b" || folder.rfind("a/b/save", 0) == 0)
                << folder;
        }
    }
}

TEST_F(HarvestRunTest, WhatHoldsTheRunFolderNameIsLeftAloneForAFolderOfItsOwn) {
    const CPinnedClock pinned;
    // With the clock pinned, this is the very name the run will choose, so the rows can occupy it
    // before the run starts.
    const CStringW runFolder =
        BuildRunFolder(CStringW(m_folder.u16string()), u"树莓派", GetCurrentTimeString(4));
    // The closing separator is cut off because the rows create a link, a folder or a file under
    // this name, and a link or a file cannot be created at a path that ends in one.
    const std::string taken = U8(runFolder).substr(0, U8(runFolder).size() - 1);
    const std::filesystem::path victim = m_folder / "victim.txt";
    struct Row {
        const char* name;
        std::function<void()> plant;
    };
    const Row rows[] = {
        {"a link to another folder",
         [&] {
             std::filesystem::create_directories(m_folder / "elsewhere");
             std::filesystem::create_directory_symlink(m_folder / "elsewhere", taken);
         }},
        // Made in advance by another user of a shared save folder, with links where the run's
        // files would go.
        {"a folder with links planted in it",
         [&] {
             std::filesystem::create_directories(taken);
             // These names are all links to the victim file, so a write through any one of them
             // would change its text, which is checked after the run.
             for (const char* name : {".summary.json.part", "summary.json", "manifest.jsonl"}) {
                 std::filesystem::create_symlink(victim, taken + "/" + name);
             }
         }},
        {"a file", [&] { std::ofstream(taken) << "a file"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::ofstream(victim) << "someone's";
        row.plant();
        const std::vector<std::string> before = FoldersBelow(m_folder);
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU, SEARCH_ENGINE_360});
        CScriptedRun run(&frontEnd, SaveOnePicture);
        run.m_clsRules.manifest = true;
        Start(run);
        WaitForIdle(run);
        EXPECT_EQ(run.m_nCrawls.load(), 2);
        // Shows that no file was written through the planted links or over the existing content.
        EXPECT_EQ(ReadFile(victim), "someone's");
        const std::string used = taken + "_2";
        // The expected list is everything that was there before plus the new folder and its two
        // engine folders. The comparison therefore catches a folder that was removed or added
        // anywhere, not only a missing one.
        std::vector<std::string> after = FoldersBelow(m_folder);
        std::vector<std::string> expected = before;
        for (const char* below : {"", "/百度", "/360"}) {
            expected.push_back(std::filesystem::relative(used + below, m_folder).string());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
        EXPECT_TRUE(std::filesystem::exists(used + "/百度/1_a.jpg"));
        const std::string view = frontEnd.View();
        // The notice comes before the first start line, so whoever reads the view learns the real
        // folder name at the top. It gives both the name taken and the one used.
        EXPECT_EQ(view.rfind(
                      "运行文件夹 " + U8(runFolder) + " 已存在，本次运行改用 " + used + "/\r\n", 0),
                  0u)
            << view;
        // The summary file must name the folder really used, with its "_2", and not the name first
        // tried.
        EXPECT_EQ(nlohmann::json::parse(ReadFile(used + "/summary.json"), nullptr, false)["folder"],
                  std::filesystem::path(used).filename().string());
    }
}

TEST_F(HarvestRunTest, FilesFollowTheRunFolderNotItsName) {
    const std::filesystem::path elsewhere = m_folder / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::string moved;
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU});
    // While the crawl runs, the run folder is renamed and a link to another folder takes its
    // name: the picture and the summary still go into the run's own folder.
    CScriptedRun run(&frontEnd, [&](CScriptedRun& self, ENUM_SEARCH_ENGINE engine) {
        const std::string name =
            U8(self.m_strSavePath).substr(0, U8(self.m_strSavePath).size() - 1);
        moved = name + ".moved";
        std::filesystem::rename(name, moved);
        std::filesystem::create_directory_symlink(elsewhere, name);
        // The decoy gets an engine folder of its own, so that a write by name would succeed there
        // and be found. Without it such a write would merely fail, and the empty folder would
        // prove nothing.
        std::filesystem::create_directories(elsewhere / "百度");
        // PicturePath is asked after the rename. Its answer must still reach the moved folder,
        // though the text in m_strFolders now leads through the link to the other one.
        std::ofstream(U8(self.PicturePath(engine, self.m_strFolders[engine], 1, u"a.jpg")))
            << "picture";
        return 0;
    });
    run.m_clsRules.manifest = true;
    Start(run);
    WaitForIdle(run);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere / "百度"));
    EXPECT_EQ(ReadFile(moved + "/百度/1_a.jpg"), "picture");
    EXPECT_TRUE(std::filesystem::exists(moved + "/summary.json"));
    EXPECT_TRUE(std::filesystem::exists(moved + "/manifest.jsonl"));
    // The one entry is the engine folder that the script made, so neither the summary nor the
    // manifest was written through the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(HarvestRunTest, KeywordsThatNameOneFolderInOneSecondGetAFolderEach) {
    const CPinnedClock pinned;
    // Control characters become "_" in names: three keywords, one name, one second.
    const char16_t* keywords[] = {
        u"a\x01"
        u"b",
        u"a\x02"
        u"b",
        u"a_b"};
    std::vector<std::string> folders;
    for (const char16_t* keyword : keywords) {
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BING});
        CScriptedRun run(&frontEnd, SaveOnePicture);
        run.m_clsRules.manifest = true;
        Start(run, keyword);
        WaitForIdle(run);
        folders.push_back(U8(run.m_strFolders[SEARCH_ENGINE_BING]));
    }
    const std::string first =
        U8(BuildRunFolder(CStringW(m_folder.u16string()), u"a_b", GetCurrentTimeString(4)));
    const std::string stem = first.substr(0, first.size() - 1);
    // The first run gets the plain name and the next two get "_2" and "_3". The names stay taken
    // from run to run because each run leaves a picture behind.
    EXPECT_EQ(folders,
              (std::vector<std::string>{stem + "/必应/", stem + "_2/必应/", stem + "_3/必应/"}));
    for (const std::string& folder : folders) {
        EXPECT_TRUE(std::filesystem::exists(folder + "1_a.jpg")) << folder;
    }
}

TEST(HarvestRunFolders, AReadOnlySaveFolderFailsEveryEngineBeforeItsCrawl) {
    CTestTree tree;
    tree.Folder("save");
    ::chmod(tree.Path("save").c_str(), 0555);
    RunUnprivileged(tree, [&] {
        CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BING, SEARCH_ENGINE_SOGOU});
        CScriptedRun run(&frontEnd, SaveOnePicture);
        run.m_strKeyword = u"树莓派";
        run.m_strSavePath = CStringW(tree.Wide("save"));
        run.StartRun();
        WaitForIdle(run);
        // The folder is tried before the crawl, so an engine without a usable folder sends no
        // request at all, but it still gets its end line and its place in the summary.
        EXPECT_EQ(run.m_nCrawls.load(), 0);
        const std::string view = frontEnd.View();
        for (const char* name : {"必应", "搜狗"}) {
            SCOPED_TRACE(name);
            // m_strSavePath has already been replaced by the run folder and ends with a separator,
            // so adding the engine's name gives the full path that the line shows.
            const std::string line = std::string(name) + "图片保存目录无法使用：" +
                                     U8(run.m_strSavePath) + name + "/，原因是：拒绝访问。\r\n";
            const std::size_t at = view.find(line);
            ASSERT_NE(at, std::string::npos) << view;
            EXPECT_GT(view.find(std::string(name) + "图片下载结束...\r\n"), at);
        }
        EXPECT_NE(view.find("*  必应下载图片成功0张，失败0张..."), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_empty(tree.Path("save")));
    });
}

TEST_F(HarvestRunTest, FoldersWithoutAFileAreRemovedAtTheEnd) {
    // Baidu saves a picture, Sogou none: Baidu's folder and the run folder stay.
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU, SEARCH_ENGINE_SOGOU});
    CScriptedRun run(&frontEnd, [](CScriptedRun& self, ENUM_SEARCH_ENGINE engine) {
        return engine == SEARCH_ENGINE_BAIDU ? SaveOnePicture(self, engine) : 0;
    });
    Start(run);
    WaitForIdle(run);
    // Proves that Sogou's folder did exist during the crawl, so its absence below means that it
    // was removed and not that it was never made.
    EXPECT_TRUE(run.m_bFolderMade[SEARCH_ENGINE_SOGOU]);
    const std::string runFolder = U8(run.m_strSavePath);
    EXPECT_TRUE(std::filesystem::exists(runFolder + "百度/1_a.jpg"));
    EXPECT_FALSE(std::filesystem::exists(runFolder + "搜狗"));

    // A stopped run that saved nothing leaves nothing behind; the save folder itself stays.
    CRecordingFrontEnd stopped({SEARCH_ENGINE_BING, SEARCH_ENGINE_360});
    // This script reports seven saved pictures per engine but writes no file. The folders must go
    // all the same, so what counts for the removal is what is on disk, not the counters.
    CScriptedRun empty(&stopped, CountUntilStopped);
    Start(empty, u"猫");
    const auto limit = std::chrono::steady_clock::now() + 30s;
    // Stopping earlier could end the run before the folders were made, and their absence
    // afterwards would then say nothing about removal.
    while (!empty.m_bFolderMade[SEARCH_ENGINE_360] || !empty.m_bFolderMade[SEARCH_ENGINE_BING]) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        std::this_thread::sleep_for(1ms);
    }
    empty.FinishRun();
    EXPECT_FALSE(std::filesystem::exists(U8(empty.m_strSavePath)));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder));
}

TEST_F(HarvestRunTest, AKeywordsControlCharactersAreNeitherShownNorNamed) {
    const CPinnedClock pinned;
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_BAIDU});
    CScriptedRun run(&frontEnd, SaveOnePicture);
    // The keyword holds two control characters, 0x1B and U+009B. The view shows them as visible \x
    // escapes, while the folder name gets "_" for each.
    Start(run, u"猫\x1B[2J\u009B");
    WaitForIdle(run);
    const std::string view = frontEnd.View();
    EXPECT_NE(view.find("*  搜索 “猫\\x1B[2J\\x9B”结束!\r\n"), std::string::npos) << view;
    EXPECT_EQ(view.find('\x1B'), std::string::npos);
    // C2 9B is the UTF-8 form of U+009B. The pair is searched for because 9B alone may be a part
    // of an ordinary multi-byte character.
    EXPECT_EQ(view.find("\xC2\x9B"), std::string::npos);
    // Of the two underscores before the time, the first stands for U+009B and the second is the
    // one that joins the keyword and the time.
    EXPECT_EQ(U8(run.m_strSavePath), m_folder.string() + "/猫_[2J__20150306060509/");
    EXPECT_TRUE(std::filesystem::exists(U8(run.m_strSavePath) + "百度/1_a.jpg"));
}

// A hostile engine of the test's own: Sogou's first page opens with a long crafted run, then
// offers a picture and a link full of terminal commands; every later page is empty.
TEST_F(HarvestRunTest, AHostilePageHidesNoPictureAndCommandsNoTerminal) {
    std::string page;
    // 2u << 20 is 2 MiB, and one round adds 11 bytes, so the page opens with about 190650 picture
    // keys that never get a closing part. The real entries come after them and must still be
    // found.
    while (page.size() < 2u << 20) {
        page += R"("pic_url":")";
    }
    // The page is captured by reference because its last part needs the server's address and can
    // only be added once the server exists. No request comes before Start, so the handler sees the
    // finished text.
    CLoopbackHttpServer server([&page](const RecordedRequest& request) {
        ScriptedReply reply;
        if (request.target.rfind("/pics?", 0) == 0) {
            // Sogou's first page is asked for without a "start=" parameter. The later ones get an
            // empty object, which offers no further picture and lets the crawl end.
            const bool first = request.target.find("start=") == std::string::npos;
            reply.bytes = CLoopbackHttpServer::Response(200, first ? page : std::string("{}"));
        } else if (request.target == "/p/1.jpg") {
            // The length is given because the bytes contain zeros: built from the pointer alone,
            // the string would stop after the fourth byte. Six bytes, the four letters and the
            // last zero make 11.
            reply.bytes = CLoopbackHttpServer::Response(
                200, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(200, 'x'),
                {"Content-Type: image/jpeg"});
        } else {
            reply.close = true;  // no answer at all: the download fails
        }
        return reply;
    });
    page += " \"pic_url\":\"" + server.BaseUrl() +
            "/p/1.jpg\",\"similarUrlFirst\":\"\" \"pic_url\":\"" + server.BaseUrl() +
            "/p/2.jpg\x1B]0;title\x07\x1B[2J\",\"similarUrlFirst\":\"\"";
    setenv("QUILLMOTH_SOGOU_HOST", server.BaseUrl().c_str(), 1);
    CRecordingFrontEnd frontEnd({SEARCH_ENGINE_SOGOU});
    CHarvestRun run(&frontEnd);
    Start(run);
    WaitForIdle(run);
    unsetenv("QUILLMOTH_SOGOU_HOST");

    const std::string view = frontEnd.View();
    EXPECT_EQ(CountOf(view, "搜狗下载“树莓派”第1页 第1张...成功!\r\n"), 1) << view;
    // The link is shown with its control characters written out as \x1B and \x07, while its
    // printable characters stay as they are.
    EXPECT_EQ(CountOf(view, "搜狗下载“树莓派”第1页 第2张...失败! 图片URL为:" + server.BaseUrl() +
                                "/p/2.jpg\\x1B]0;title\\x07\\x1B[2J\r\n"),
              1)
        << view;
    EXPECT_EQ(view.find('\x1B'), std::string::npos);
    EXPECT_EQ(view.find('\x07'), std::string::npos);
    EXPECT_NE(view.find("*  搜狗下载图片成功1张，失败1张..."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(U8(run.m_strSavePath) + "搜狗/1_1.jpg"));
    // The link with the commands was asked for as the page gave it.
    int asked = 0;
    for (const RecordedRequest& request : server.Requests()) {
        // In the request the control characters are percent-encoded, 0x1B as %1B and 0x07 as %07,
        // while the brackets and the semicolon are sent unchanged. The escaped form shown in the
        // view must not end up in the request.
        asked += request.target == "/p/2.jpg%1B]0;title%07%1B[2J" ? 1 : 0;
    }
    EXPECT_EQ(asked, 1);
}

TEST(BuildRunFolder, TrailingSeparatorsAndKeywords) {
    struct Row {
        const char* name;
        const char16_t* folder;
        const char16_t* keyword;
        const char16_t* expected;
    };
    // A part made up of one or two dots gets "_" for each dot, and another "_" joins the keyword
    // to the time: ".." becomes "__" and then "___20150306140509". Dots within longer names, as in
    // "...a" or "c..", are kept. A separator in the keyword still makes a nested folder, so the
    // result may have more than one level below the save folder.
    const Row rows[] = {
        {"plain", u"/home/u/pics", u"树莓派", u"/home/u/pics/树莓派_20150306140509/"},
        {"trailing separators", u"/home/u/pics///", u"树莓派",
         u"/home/u/pics/树莓派_20150306140509/"},
        {"root", u"/", u"cat", u"/cat_20150306140509/"},
        {"keyword with a separator nests", u"/p", u"a/b", u"/p/a/b_20150306140509/"},
        {"parent parts stay inside", u"/p", u"../../ESCAPED", u"/p/__/__/ESCAPED_20150306140509/"},
        {"parent as the whole keyword", u"/p", u"..", u"/p/___20150306140509/"},
        {"current parts", u"/p", u"./a/.", u"/p/_/a/__20150306140509/"},
        {"dots inside names stay", u"/p", u"...a/.b/c..", u"/p/...a/.b/c.._20150306140509/"},
        {"control characters", u"/p", u"猫\x1B[2J\u009B/\x7F", u"/p/猫_[2J_/__20150306140509/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The time is passed in as text, so these rows need no pinned clock.
        EXPECT_EQ(U8(BuildRunFolder(row.folder, row.keyword, u"20150306140509")), U8(row.expected));
    }
}

TEST(FormatRunSummary, SevenLinesWithSavedAndFailed) {
    // The first array counts all pictures and the second the failed ones, in the engines' order;
    // the saved number is the difference. Baidu gives 10 - 3 = 7, Sogou 3 - 3 = 0 and 360 gives 60
    // - 1 = 59.
    const std::int32_t pictures[SEARCH_ENGINE_COUNT] = {10, 0, 3, 60};
    const std::int32_t failed[SEARCH_ENGINE_COUNT] = {3, 0, 3, 1};
    // The text ends with one line break. The blank line seen after the summary in a run's view is
    // not part of what this function returns.
    EXPECT_EQ(U8(FormatRunSummary(u"树莓派", pictures, failed)),
              "*******************************************\r\n"
              "*  搜索 “树莓派”结束!\r\n"
              "*  百度下载图片成功7张，失败3张...\r\n"
              "*  必应下载图片成功0张，失败0张...\r\n"
              "*  搜狗下载图片成功0张，失败3张...\r\n"
              "*  360下载图片成功59张，失败1张...\r\n"
              "*******************************************\r\n");
    // A keyword is shown, never obeyed, by a terminal.
    const std::string escaped = U8(FormatRunSummary(u"猫\x1B]0;t\x07", pictures, failed));
    EXPECT_NE(escaped.find("*  搜索 “猫\\x1B]0;t\\x07”结束!\r\n"), std::string::npos) << escaped;
}

}  // namespace
