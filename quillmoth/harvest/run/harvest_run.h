// SPDX-License-Identifier: MIT
#pragma once
// The run record and the run control of one harvest: start, the worker frame of every engine,
// the progress log, and the one finish by which every run ends, with its summary.
//
// The dialog (CQuillmothDlg) derives from CHarvestRun, so the record's members keep their
// names; quillmoth-cli holds one. Either hands its IRunFrontEnd to the constructor or to
// SetFrontEnd before the first StartRun.
//
// Threads: StartRun and FinishRun are called on the front end's own ("window") thread;
// AppendLog from any thread. The last worker to end while the run is running finishes the run
// on its own thread. Shared state: m_nRunState and m_bRunning are atomics that the workers poll;
// m_strLog and every front-end call are serialised by one lock; each engine's counters are
// written only by its worker (and reset by the finish after every worker has left its frame).
// A run is finished exactly once, however many threads try at the same moment.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cstring.h"
#include "platform/file_descriptor.h"
#include "platform/thread.h"
#include "platform/win_types.h"
#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/engines/engine_api.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/picture_sets/engine_tally.h"
#include "quillmoth/harvest/picture_sets/picture_set_rules.h"
#include "quillmoth/harvest/picture_sets/run_folder.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "quillmoth/harvest/picture_sets/run_resumption.h"
#include "quillmoth/harvest/run/engine_activity.h"
#include "quillmoth/harvest/run/run_front_end.h"

namespace platform {
class CDownloadPool;
class CInternetSession;
}  // namespace platform

namespace quillmoth {

class CPictureSet;
class CPictureArchive;

constexpr std::int32_t RUN_STATE_IDLE = -1;
constexpr std::int32_t RUN_STATE_RUNNING = 0;
constexpr std::int32_t RUN_STATE_STOPPING = 1;

class CHarvestRun {
  public:
    explicit CHarvestRun(IRunFrontEnd* frontEnd = nullptr);
    // Waits for every worker thread of the record to end. Destroy the record while idle: a run
    // still under way is stopped without a summary and without front-end calls.
    virtual ~CHarvestRun();

    CHarvestRun(const CHarvestRun&) = delete;
    CHarvestRun& operator=(const CHarvestRun&) = delete;

    void SetFrontEnd(IRunFrontEnd* frontEnd);

    // Starts a run of m_strKeyword into m_strSavePath (turned into the run folder) for every
    // engine whose box is ticked. Only while idle (otherwise nothing happens); the caller has
    // checked the input. The window thread does not wait for the workers. The run builds its
    // pictures by m_clsRules; with m_clsResumption it goes on in that run folder (its time
    // instead of the current one), numbering each engine's pictures after the numbers used
    // there.
    // The run folder is made here, new (platform/folder_below.h's MakeNewFolderBelow): where
    // its name is taken, by another run of the same second or by anything planted, "_2",
    // "_3", ... is appended and kRunFolderTakenLine says so. A run that goes on from an earlier
    // one opens that folder instead, without following a link, and only when it belongs to
    // the user running it. Every file of the run is then made from the folder's descriptor.
    void StartRun();

    // Appends `line` and CR LF to m_strLog (unless the front end needs no record kept) and shows
    // it (ResetLogView for the first line of a run, AppendLogView after). Any thread; appends
    // never interleave.
    void AppendLog(CStringW line);

    // Ends the run: state stopping (OnRunState kStopping), a wait for every worker still
    // in its frame (the front end's events keep flowing), summary.json when the rules keep a
    // manifest (a line with the reason, kSummaryUnwritableLine, when it cannot be written), the
    // removal of the run's folders that hold no file (engine folders, then the run folder), the
    // summary, then idle with zero picture numbers, an empty log and OnRunState kEnded
    // (RunEnd::kStopped: asked for while workers still crawled; kCrawlsEnded: the last worker's
    // own finish came first). The summary's numbers are each engine's saved and failed
    // pictures of this run (its EngineTally): a duplicate or
    // a picture too small (picture_set_rules.h) is neither, and with m_clsResumption the
    // earlier run's pictures are not counted either. While idle it does nothing; while
    // another thread is finishing the run it waits until that finish is done (on the thread
    // doing the finish it returns at once). The workers' pictures and pages in progress may go
    // on for StopGrace() (harvest_settings.h); after that they are abandoned (a picture counts
    // and is logged as failed, no file is left) and the workers end at once.
    void FinishRun();

    // Abandons the workers' transfers now instead of at the end of the grace. Only while a
    // finish is under way (otherwise nothing happens); any thread.
    void AbandonTransfers();

    // The state as the workers see it: RUN_STATE_IDLE, RUN_STATE_RUNNING or RUN_STATE_STOPPING.
    [[nodiscard]] std::int32_t GetRunState() const { return m_nRunState.load(); }

    // The pictures of the current run whose download has ended so far; once the run has
    // finished, its final totals (what its summary shows, added over the engines) until the
    // next run starts from zero. Any thread: the two numbers are read one after the
    // other, and during a run each of them only grows.
    [[nodiscard]] RunProgress GetRunProgress() const;
    // Counts one numbered picture of `engine` by its outcome (the engine's worker, once the
    // outcome is known): the one count behind the progress, the summary and summary.json.
    void CountPicture(ENUM_SEARCH_ENGINE engine, PictureOutcome outcome) {
        m_clsTally[engine].Count(outcome);
    }

    // The run's state as OnRunState would tell it now, with every engine's counts so far: for
    // a front end that polls a per-engine view. Any thread; the counts are read one by one.
    [[nodiscard]] RunState CurrentRunState() const;

    // Whether `engine`'s crawl is to go on: the run is running and the crawl was not ended
    // (EngineTally::EndCrawl). What the crawl tests between pictures and between pages.
    [[nodiscard]] bool CrawlGoesOn(ENUM_SEARCH_ENGINE engine) const {
        return m_nRunState.load() == RUN_STATE_RUNNING && !m_clsTally[engine].ended.load();
    }

    // Logs that the run's manifest cannot take `engine`'s records (kManifestUnusableLine: the
    // engine, the manifest, `reason`) and ends the engine's crawl (CrawlEnd::kFolder). The
    // engine's worker.
    void ManifestUnusable(ENUM_SEARCH_ENGINE engine, const std::error_code& reason);

    // The path a picture of `engine` numbered `number` is saved at: in the engine folder as the
    // worker opened it (through its descriptor, /proc/self/fd/<n>/, so that nothing done to the
    // folders' names meanwhile can send it elsewhere), or "<engineFolder><number>_<fileName>"
    // where the folder is not open or /proc is missing. The engine's worker.
    [[nodiscard]] CStringW PicturePath(ENUM_SEARCH_ENGINE engine, const CStringW& engineFolder,
                                       std::int32_t number, const CStringW& fileName) const;

    // The shared state of the current run's picture set (picture_set.h); made by StartRun, so
    // only from a run's start on.
    [[nodiscard]] CPictureSet& PictureSet() { return *m_pPictureSet; }

    // The downloads of `engine`'s pictures in the current run: kept connections, HTTP/2, TLS
    // sessions resumed. Each engine's pool drives its own transfers on a thread of its own, and
    // the engines of a run share CDownloadPool::kDefaultHostConnections connections to one
    // picture host out among them (6 for one engine, 3 each for two, 2, 2, 1, 1 for four; at
    // least one each), so that the whole run never holds more than that to one host. Made by
    // StartRun for every engine it starts.
    [[nodiscard]] platform::CDownloadPool& DownloadPool(ENUM_SEARCH_ENGINE engine) {
        return *m_pDownloadPools[engine];
    }

    // Thread entries; `parameter` is the CHarvestRun (or the dialog deriving from it). Each runs
    // the worker frame of its engine and returns the crawl's code. The frame makes the engine
    // folder below the save folder and writes it once (platform/folder_below.h); a folder that
    // cannot be used is logged (kFolderUnusableLine: engine, folder, the system's reason) and
    // the crawl is not run, so nothing is fetched or downloaded; the end line follows as always.
    // So it is when the rules keep a manifest that cannot be opened (kManifestUnusableLine:
    // engine, manifest, reason), and when the engine's earlier run saved what --max asks for.
    static DWORD BaiduThreadProc(void* parameter);
    static DWORD BingThreadProc(void* parameter);
    static DWORD SogouThreadProc(void* parameter);
    static DWORD So360ThreadProc(void* parameter);

    // The run record.
    CStringW m_strKeyword;        // keyword of the current or last run
    CStringW m_strSavePath;       // the save folder, turned into the run folder by StartRun
    CStringW m_strSaveFolder;     // the save folder as the run started with it
    CStringW m_strRunFolderName;  // the run folder below it (run_folder.h)
    std::atomic<std::int32_t> m_nRunState{RUN_STATE_IDLE};
    platform::HTHREAD m_hThread[SEARCH_ENGINE_COUNT] = {};
    // Every line of the run, each with CR LF, unless the front end needs none kept
    // (IRunFrontEnd::NeedsRunLogKept); guarded by the log lock.
    CStringW m_strLog;
    std::int32_t m_nPicCount[SEARCH_ENGINE_COUNT] = {};  // pictures attempted; picture number
    std::atomic<bool> m_bRunning[SEARCH_ENGINE_COUNT] = {};
    // The engines given a worker by the current or last run (RunState's `ran`).
    std::atomic<bool> m_bRan[SEARCH_ENGINE_COUNT] = {};
    // While true, the workers' transfers fail at once (the abandon flag of their sessions and
    // downloads); lowered when a run starts.
    std::atomic<bool> m_bAbandonTransfers{false};
    // Which requests the crawls send (engine_api.h): QUILLMOTH_ENGINE_API when the record is
    // made; a front end may set it while idle, before StartRun.
    ENUM_ENGINE_API m_nEngineApi = EngineApiSetting();
    // The rules of the next run's picture set, and the earlier run it goes on from (none: a
    // new run folder): set by a front end while idle, before StartRun. The finish clears the
    // resumption; the dialog leaves both as they are made, which asks for nothing.
    PictureSetRules m_clsRules;
    std::optional<RunResumption> m_clsResumption;
    // How many pictures each engine keeps in flight (1 to kMostParallel; picture_flight.h):
    // QUILLMOTH_PARALLEL when the record is made; a front end may set it while idle.
    int m_nParallel = ParallelSetting();
    // The archive the runs record into (m_clsRules.archive, opened by the front end), or null.
    std::shared_ptr<CPictureArchive> m_pArchive;
    // What each engine's crawl did in the current run (reset when a run starts), and the
    // number its pictures were numbered after (0 unless the run goes on from an earlier one).
    EngineTally m_clsTally[SEARCH_ENGINE_COUNT];
    // Whether the current run's failure lines carry their reasons (WantsFailureReasons); set by
    // StartRun before any worker exists.
    [[nodiscard]] bool LogsFailureReasons() const { return m_bLogReasons.load(); }
    // What each engine's crawl is doing now (reset when a run starts).
    CEngineActivity m_clsActivity[SEARCH_ENGINE_COUNT];
    std::int32_t m_nNumberBase[SEARCH_ENGINE_COUNT] = {};

  protected:
    // The engine crawl run inside the worker frame; CrawlEngine unless a test replaces it.
    virtual std::int32_t Crawl(ENUM_SEARCH_ENGINE engine, platform::CInternetSession& session,
                               const CStringW& engineFolder);

  private:
    DWORD RunWorker(ENUM_SEARCH_ENGINE engine);
    void MakeDownloadPools(const bool (&ticked)[SEARCH_ENGINE_COUNT]);
    [[nodiscard]] bool AnyWorkerRunning() const;
    bool BeginFinish();
    void CompleteFinish(RunEnd why);
    // Tells the front end `phase` (under the log lock); the counts are the current ones.
    void TellRunState(RunPhase phase, RunEnd why = RunEnd::kNone);
    void WaitForWorkers(IRunFrontEnd* frontEnd,
                        const platform::HTHREAD (&threads)[SEARCH_ENGINE_COUNT]);
    // Which handles of finished runs ReleaseEndedThreads closes.
    enum class ThreadRelease {
        kEndedOnly,   // those whose threads have ended; the others are kept
        kWaitForAll,  // all of them, waiting for their threads to end
    };
    void ReleaseEndedThreads(ThreadRelease release);
    // The engine folders of the engines given a thread, then the run folder, where they hold
    // nothing: a run that saved no picture leaves no folder behind.
    // The run folder is closed then.
    void RemoveEmptyRunFolders(const platform::HTHREAD (&threads)[SEARCH_ENGINE_COUNT]);
    // summary.json of the engines given a thread, when the rules keep a manifest.
    void WriteSummaryFile(const platform::HTHREAD (&threads)[SEARCH_ENGINE_COUNT]);
    // The path of the run folder's file `name` (ASCII).
    [[nodiscard]] CStringW RunFile(const char* name) const;
    // Makes the run folder new, or opens the earlier run's; sets m_clsRunFolder, or
    // m_strRunFolderReason when it cannot be had.
    void TakeRunFolder(const RunResumption* resumption);

    IRunFrontEnd* m_pFrontEnd = nullptr;
    std::mutex m_logMutex;   // m_strLog, the two flags below and every front-end call
    bool m_bKeepLog = true;  // m_strLog keeps the run's lines
    std::atomic<bool> m_bLogReasons{false};
    bool m_bLogStarted = false;  // the run has logged its first line
    std::atomic<std::thread::id> m_idFinisher{};
    std::mutex m_frameEndMutex;  // a worker's flag, end line and last-worker test
    std::mutex m_threadsMutex;   // m_hThread while a run starts, m_vecEndedThreads
    std::vector<platform::HTHREAD>
        m_vecEndedThreads;  // handles of finished runs, closed once ended
    std::unique_ptr<CPictureSet> m_pPictureSet;
    std::unique_ptr<platform::CDownloadPool> m_pDownloadPools[SEARCH_ENGINE_COUNT];
    // The current run's folder, open from its start to its finish; when it could not be had,
    // why (the workers' folder line gives it).
    platform::CFileDescriptor m_clsRunFolder;
    CStringW m_strRunFolderReason;
    // Each engine's folder, open while its worker is in its frame.
    platform::CFileDescriptor m_clsEngineFolder[SEARCH_ENGINE_COUNT];
};

// The line of a run whose run folder's name was taken: that path, then the one used.
inline constexpr const char16_t* kRunFolderTakenLine = u"运行文件夹 %s 已存在，本次运行改用 %s";
// The reason of a folder line when --resume finds a run folder of another user.
inline constexpr const char16_t* kFolderNotOwnedReason =
    u"这个运行文件夹属于另一个用户，不在其中继续下载。";
// The reason of a folder line when a name below the save folder is held by a file or a link.
inline constexpr const char16_t* kFolderNameTakenReason =
    u"这个名称已被一个文件或符号链接占用，不是本程序建立的文件夹。";
// The line of an engine whose picture numbers reached the highest a name may carry: the engine.
inline constexpr const char16_t* kNumbersExhaustedLine =
    u"%s图片编号已到 2147483647，无法再为图片编号：此搜索引擎停止下载。";
// The line that says summary.json cannot be written: its path, the reason.
inline constexpr const char16_t* kSummaryUnwritableLine = u"图片统计文件无法写入：%s，原因是：%s";
// The line of an engine whose run's manifest cannot be opened: engine, manifest path, reason.
inline constexpr const char16_t* kManifestUnusableLine = u"%s图片清单无法写入：%s，原因是：%s";
inline constexpr const char16_t* kArchiveUnusableLine = u"%s图片档案无法写入：%s，原因是：%s";

// The summary: seven lines, each with CR LF, from the keyword (its control characters written
// out, outside_text.h) and the eight counters: each engine's pictures that ended (saved or
// failed) and those that failed.
[[nodiscard]] CStringW FormatRunSummary(const CStringW& keyword,
                                        const std::int32_t (&picCount)[SEARCH_ENGINE_COUNT],
                                        const std::int32_t (&failCount)[SEARCH_ENGINE_COUNT]);
// The same with the line of each engine only where `listed` says so (three lines and one per
// engine listed).
[[nodiscard]] CStringW FormatRunSummary(const CStringW& keyword,
                                        const std::int32_t (&picCount)[SEARCH_ENGINE_COUNT],
                                        const std::int32_t (&failCount)[SEARCH_ENGINE_COUNT],
                                        const bool (&listed)[SEARCH_ENGINE_COUNT]);

}  // namespace quillmoth
