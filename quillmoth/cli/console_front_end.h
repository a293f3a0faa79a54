// SPDX-License-Identifier: MIT
#pragma once
// The console as the front end of a run: the log goes to stdout, one text per log line, as
// UTF-8 with every CR LF written as a newline; nothing else is written there. The run's state
// has no face here beyond the status line, and the wait simply waits, taking the stop signals
// meanwhile (see OnStopSignal). When a run has finished, kRunEndedSignal is sent to the process,
// for a main thread that waits for it with the signal blocked (sigtimedwait). A status line
// (progress_line.h) may be shown on a terminal beside the log while a run goes on (ShowProgressOn).

#include <signal.h>

#include <cstdio>
#include <functional>
#include <mutex>

#include "quillmoth/cli/cli_options.h"
#include "quillmoth/cli/progress_line.h"
#include "quillmoth/harvest/run/run_front_end.h"

namespace quillmoth {

constexpr int kRunEndedSignal = SIGUSR1;

class CConsoleFrontEnd : public IRunFrontEnd {
  public:
    CConsoleFrontEnd(const CliOptions& options, std::FILE* out);

    void ResetLogView(const CStringW& text) override;
    void AppendLogView(const CStringW& text) override;
    // Each line goes out as it comes: nothing is read back, so no record is kept.
    bool NeedsRunLogKept() const override { return false; }
    void OnRunState(const RunState& state) override;
    bool IsEngineTicked(ENUM_SEARCH_ENGINE engine) override;
    void WaitUntil(const std::function<bool()>& ended) override;

    // While WaitUntil waits (a finish waiting for its workers), SIGINT and SIGTERM, which the
    // caller keeps blocked, are taken and `handler` is called for each: a stop that was asked
    // for again. Without a handler they stay pending.
    void OnStopSignal(std::function<void()> handler);

    // Shows `line` (which stays the caller's and outlives the front end's use of it) while a
    // run goes on, from its start (RunPhase::kRunning) to the start of its finish, where
    // it is erased, so that nothing of it stands before the summary. `sharesTerminal`: the log
    // goes to the same terminal, so the line is erased before each text of the log and drawn
    // again after it when its time has come. Before the first run.
    void ShowProgressOn(CProgressLine* line, bool sharesTerminal);

    // What the status line shows before the counts (CProgressLine::SetHeading). Any thread.
    void SetProgressHeading(std::string heading);

    // The latest counts for the status line, drawn when their time has come (a poll). Any
    // thread; nothing happens without a line or while no run goes on.
    void ShowProgress(const EngineProgressTable& engines);

  private:
    void Write(const CStringW& text);

    bool m_bEngines[SEARCH_ENGINE_COUNT];
    std::FILE* m_pOut;
    std::function<void()> m_fnStopSignal;
    // The writes to stdout and the status line's drawings, so that neither cuts into the other.
    std::mutex m_outputMutex;
    CProgressLine* m_pProgress = nullptr;
    bool m_bSharesTerminal = false;
    bool m_bRunGoesOn = false;  // between RunPhase::kRunning and the finish
};

}  // namespace quillmoth
