// SPDX-License-Identifier: MIT
#pragma once
// What the run control needs from the program that shows a run: the dialog and quillmoth-cli
// each implement it. The harvest knows no widget; this interface is its only way out.
//
// Threads. Every call except IsEngineTicked and WaitUntil may come from any thread: the window
// thread (StartRun, a confirmed stop) or a worker thread (log lines, and the finish of a run
// whose last worker ended by itself). An implementation that owns widgets hands the update to
// its window thread as a queued call carrying a copy of the value, and must not block the
// calling thread on the window thread (the window thread may be inside WaitUntil, or a worker
// may hold the log lock). Calls arrive in the order the run makes them; log calls are made under
// the run's log lock, so they arrive exactly in log order.
//
// IsEngineTicked and WaitUntil are called on the thread that started the run (the window
// thread).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/picture_sets/run_summary.h"
#include "quillmoth/harvest/run/engine_activity.h"

namespace quillmoth {

// Where a run stands, as its front ends are told (IRunFrontEnd::OnRunState).
enum class RunPhase : std::uint8_t {
    kIdle,      // no run yet: what a front end shows before its first run
    kRunning,   // the workers crawl
    kStopping,  // the finish waits for the workers
    kEnded,     // the run is over (summary logged) and the record idle: a next run may start
};

// Why a run ended (RunPhase::kEnded).
enum class RunEnd : std::uint8_t {
    kNone,         // not ended
    kStopped,      // a stop was asked for (FinishRun) while workers still crawled
    kCrawlsEnded,  // every engine's worker ended by itself
};

// The pictures of a run whose download has ended, over all engines.
struct RunProgress {
    std::int32_t saved = 0;
    std::int32_t failed = 0;
};

// One engine's part of a run.
struct EngineRunState {
    bool ran = false;      // the engine was ticked and given a worker
    bool running = false;  // its worker is still in its frame
    std::int64_t pagesFetched = 0;
    std::int64_t saved = 0;
    std::int64_t failed = 0;
    CrawlEnd end = CrawlEnd::kStopped;  // why its crawl ended (meaningful once it has)
    EngineActivity activity = EngineActivity::kSearching;  // while it runs
    std::optional<SlowPicture> slowPicture;  // one downloading for kSlowPictureAfter or more
};

// A run's state with its counts: the totals are the summary's (duplicates and pictures too
// small are neither saved nor failed), added over the engines.
struct RunState {
    RunPhase phase = RunPhase::kIdle;
    RunEnd end = RunEnd::kNone;
    RunProgress totals;
    std::array<EngineRunState, SEARCH_ENGINE_COUNT> engines{};
};

class IRunFrontEnd {
  public:
    virtual ~IRunFrontEnd() = default;

    // The log view. The first line of a run replaces the view's whole text with `text` (the
    // line and CR LF); every later line is added at the end of the view as `text` (again the
    // line and CR LF). After either, the last line is to be visible. The view then shows
    // exactly the run's log.
    virtual void ResetLogView(const CStringW& text) = 0;
    virtual void AppendLogView(const CStringW& text) = 0;

    // Whether the run is to keep its whole log (CHarvestRun::m_strLog) for this front end to
    // read back. One that only shows each line as it comes and never reads the record (the
    // console) says false, and the run keeps no text of its log at all. Asked by StartRun.
    [[nodiscard]] virtual bool NeedsRunLogKept() const { return true; }

    // Whether a failed picture's line is to carry its reason after it (kFailureReasonAfterLine):
    // a front end that shows the run to a person says true; the console, whose lines are read by
    // programs, keeps them as they are. Asked by StartRun.
    [[nodiscard]] virtual bool WantsFailureReasons() const { return false; }

    // The run has moved to `state.phase`: kRunning when it starts, kStopping when its finish
    // begins, kEnded as the last thing the finish does (the record is idle by then, and the
    // counts are the summary's, with the reason it ended). Each phase comes once per run, in
    // that order.
    virtual void OnRunState(const RunState& state) = 0;

    // Whether the engine's box is ticked; read by StartRun for every engine, in engine order.
    virtual bool IsEngineTicked(ENUM_SEARCH_ENGINE engine) = 0;

    // Blocks until `ended()` gives true while keeping the front end's events flowing (the
    // dialog runs its event loop, so queued view updates from the workers are shown; the
    // console just waits). `ended` is cheap, thread-safe, and may be polled as often as the
    // front end likes; a poll interval of about 10 ms is plenty.
    virtual void WaitUntil(const std::function<bool()>& ended) = 0;
};

}  // namespace quillmoth
