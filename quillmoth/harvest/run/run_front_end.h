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

#include <functional>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

// Captions of the Download/Stop button.
inline constexpr const char16_t* kCaptionDownload = u"下载";
inline constexpr const char16_t* kCaptionStop = u"停止";
inline constexpr const char16_t* kCaptionStopping = u"正在停止..";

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

    // The Download/Stop button: its caption (kCaptionDownload, kCaptionStop, kCaptionStopping)
    // and whether it can be pressed.
    virtual void SetRunButton(const CStringW& caption, bool enabled) = 0;

    // Whether the browse button can be pressed.
    virtual void SetBrowseEnabled(bool enabled) = 0;

    // Whether the engine's box is ticked; read by StartRun for every engine, in engine order.
    virtual bool IsEngineTicked(ENUM_SEARCH_ENGINE engine) = 0;

    // Blocks until `ended()` gives true while keeping the front end's events flowing (the
    // dialog runs its event loop, so queued view updates from the workers are shown; the
    // console just waits). `ended` is cheap, thread-safe, and may be polled as often as the
    // front end likes; a poll interval of about 10 ms is plenty.
    virtual void WaitUntil(const std::function<bool()>& ended) = 0;
};

}  // namespace quillmoth
