// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/harvest_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "brasswick.h"
#include "platform/folder_below.h"
#include "platform/internet/download_pool.h"
#include "quillmoth/harvest/common/harvest_settings.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/picture_sets/picture_set.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "quillmoth/harvest/picture_sets/run_summary.h"

namespace quillmoth {

using platform::CreateThread;
using platform::HTHREAD;
using platform::LPTHREAD_START_ROUTINE;
using platform::MakeNewFolderBelow;
using platform::OpenFolderBelow;
using platform::RemoveEmptyFolderAt;
using platform::RemoveEmptyFolderBelow;
using platform::WAIT_OBJECT_0;
using platform::WaitForSingleObject;

CHarvestRun::CHarvestRun(IRunFrontEnd* frontEnd) : m_pFrontEnd(frontEnd) {}

CHarvestRun::~CHarvestRun() {
    // A record must not be left while a worker still reads it; normally the run is idle here
    // and only threads that have left their frames remain.
    if (m_nRunState.load() != RUN_STATE_IDLE) {
        {
            // Taking the log lock waits out any front-end call in progress. After this block
            // AppendLog and TellRunState find no front end, so the workers still running cannot
            // reach an object that may already be going away.
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_pFrontEnd = nullptr;
        }
        // Stored directly instead of through BeginFinish. With the state no longer RUNNING,
        // BeginFinish fails for any thread that tries it from here on, so the last worker to leave
        // cannot start a finish with its summary while the record is being destroyed.
        m_nRunState.store(RUN_STATE_STOPPING);
        m_bAbandonTransfers.store(true);
        for (HTHREAD& thread : m_hThread) {
            if (thread != nullptr) {
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
                thread = nullptr;
            }
        }
    }
    ReleaseEndedThreads(ThreadRelease::kWaitForAll);
}

// The lock keeps the pointer from changing in the middle of a log or state call. FinishRun and
// CompleteFinish, however, copy the pointer and go on using the copy in WaitUntil after releasing
// the lock, so a front end must outlive a finish that is under way.
void CHarvestRun::SetFrontEnd(IRunFrontEnd* frontEnd) {
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_pFrontEnd = frontEnd;
}

// Shares one host's connections among the ticked engines by whole division, and gives one more to
// each of the first engines until the remainder is used up. With 6 connections and four engines, 6
// / 4 is 1 with 2 left over, so the engines where `given` is 0 and 1 get 2 and the others 1.
void CHarvestRun::MakeDownloadPools(const bool (&ticked)[SEARCH_ENGINE_COUNT]) {
    const auto engines = static_cast<long>(std::count(std::begin(ticked), std::end(ticked), true));
    long given = 0;
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        // Done for unticked engines too, so that no pool of an earlier run lives on. DownloadPool
        // dereferences this pointer, so it may be asked only for an engine ticked in the current
        // run.
        m_pDownloadPools[engine].reset();
        if (!ticked[engine] || engines == 0) {
            continue;
        }
        // The host's connections shared out, the first engines taking what does not divide.
        const long share = std::max(
            1L, platform::CDownloadPool::kDefaultHostConnections / engines +
                    (given < platform::CDownloadPool::kDefaultHostConnections % engines ? 1 : 0));
        ++given;
        m_pDownloadPools[engine] = std::make_unique<platform::CDownloadPool>(share);
    }
}

void CHarvestRun::StartRun() {
    std::int32_t expected = RUN_STATE_IDLE;
    // Testing and changing the state is one atomic step, so a second call during a run, or during
    // its finish, returns before it has touched any member.
    if (!m_nRunState.compare_exchange_strong(expected, RUN_STATE_RUNNING)) {
        return;
    }
    // The worker that finished the previous run may still be on its way out of its thread. Its
    // handle is then kept for a later call, so that the caller's thread does not block here.
    ReleaseEndedThreads(ThreadRelease::kEndedOnly);
    m_bAbandonTransfers.store(false);
    // Points into the optional member, which CompleteFinish clears. It may therefore be used only
    // up to the creation of the first worker, since a worker may finish the run at any moment
    // after that.
    const RunResumption* resumption = m_clsResumption ? &*m_clsResumption : nullptr;
    m_pPictureSet = std::make_unique<CPictureSet>(m_clsRules, resumption);
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        m_bRan[engine].store(false);
        m_clsTally[engine].Reset();
        m_clsActivity[engine].Reset();
        m_nNumberBase[engine] = resumption != nullptr ? resumption->numberBase[engine] : 0;
        // The count goes on from the base: with a base of 40 it starts at 40, so the numbers of
        // the earlier run are not given out again.
        m_nPicCount[engine] = m_nNumberBase[engine];
    }
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_bKeepLog = m_pFrontEnd == nullptr || m_pFrontEnd->NeedsRunLogKept();
        m_bLogReasons.store(m_pFrontEnd != nullptr && m_pFrontEnd->WantsFailureReasons());
        // Called with the log lock held, as TellRunState needs. No engine has been marked as ran
        // yet, so this first report shows zero counts and no engine at work.
        TellRunState(RunPhase::kRunning);
    }
    // A resumed run takes the earlier run's time because the folder name is built from keyword and
    // time: only the same two give the name of the folder to open again.
    const CStringW timeString = resumption != nullptr ? resumption->time : GetCurrentTimeString(4);
    // Must be kept before m_strSavePath is turned into the run folder two lines below. The finish
    // does not turn it back, so the front end has to set the save folder again before the next
    // StartRun.
    m_strSaveFolder = m_strSavePath;
    m_strRunFolderName = RunFolderName(m_strKeyword, timeString);
    m_strSavePath = BuildRunFolder(m_strSavePath, m_strKeyword, timeString);
    if (m_clsRules.dryRun) {
        // A dry run writes nothing: no run folder, and so no engine folder either.
        m_clsRunFolder.Reset();
        m_strRunFolderReason.Empty();
    } else {
        TakeRunFolder(resumption);
    }
    // Has to come after TakeRunFolder, which may append a suffix to both the path and the folder
    // name when the name was taken.
    m_pPictureSet->PrepareClaims(m_pArchive, Utf8Of(m_strSavePath), Utf8Of(m_strRunFolderName));

    // Indexed by engine, so the order must be that of ENUM_SEARCH_ENGINE. A swapped pair would run
    // one engine's frame under another engine's flags and handle.
    static constexpr LPTHREAD_START_ROUTINE kEntries[SEARCH_ENGINE_COUNT] = {
        &CHarvestRun::BaiduThreadProc, &CHarvestRun::BingThreadProc, &CHarvestRun::SogouThreadProc,
        &CHarvestRun::So360ThreadProc};
    // Every ticked engine's flag is raised before the first thread exists, so that a worker
    // that ends at once never sees all flags down while other engines are still to start.
    bool ticked[SEARCH_ENGINE_COUNT] = {};
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        ticked[engine] = m_pFrontEnd != nullptr && m_pFrontEnd->IsEngineTicked(engine);
        if (ticked[engine]) {
            m_bRan[engine].store(true);
            m_bRunning[engine].store(true);
        }
    }
    // The pools must exist before the first thread does, because a worker may ask for its pool as
    // soon as it runs.
    MakeDownloadPools(ticked);
    bool created = false;
    bool failed = false;
    {
        // A worker finishing the run reads the handles under this lock.
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            if (!ticked[engine]) {
                continue;
            }
            // Written before the thread is created, so that the start line precedes whatever the
            // worker logs. AppendLog takes the log lock while the threads lock is held here. Code
            // that holds the log lock must therefore never take the threads lock, or the two could
            // wait for each other.
            AppendLog(GetEngineProfile(engine).startLine);
            m_hThread[engine] = CreateThread(kEntries[engine], this);
            if (m_hThread[engine] == nullptr) {
                // An engine without a thread must not look alive: a flag left up would keep
                // AnyWorkerRunning true, and no worker would be there to lower it. Its null handle
                // also keeps it out of the waits and the folder removal.
                m_bRan[engine].store(false);
                m_bRunning[engine].store(false);
                failed = true;
            } else {
                created = true;
            }
        }
    }
    // The workers that did start may all have ended before a failed engine's flag came down:
    // none of them then saw the last-worker condition, so it is tested here once more.
    if (failed && created && !AnyWorkerRunning() && BeginFinish()) {
        // Runs on the thread that called StartRun. If a worker has finished the run in the
        // meantime, the state is no longer RUNNING and BeginFinish has refused, so the finish is
        // not done twice.
        CompleteFinish(RunEnd::kCrawlsEnded);
    }
}

// Leaves either a valid m_clsRunFolder or an invalid one with the reason text set. Later steps
// test only the descriptor: WriteSummaryFile and RemoveEmptyRunFolders do nothing without it.
void CHarvestRun::TakeRunFolder(const RunResumption* resumption) {
    m_clsRunFolder.Reset();
    m_strRunFolderReason.Empty();
    DWORD status = ERROR_SUCCESS;
    if (resumption != nullptr) {
        status = OpenFolderBelow(m_strSaveFolder, m_strRunFolderName, &m_clsRunFolder);
        struct stat owner {};
        // The owner is read from the open descriptor and not from the path, so the folder tested
        // is the very one that the run then uses, even if its name is moved meanwhile.
        if (status == ERROR_SUCCESS &&
            (::fstat(m_clsRunFolder.Get(), &owner) != 0 || owner.st_uid != ::geteuid())) {
            m_clsRunFolder.Reset();
            m_strRunFolderReason = kFolderNotOwnedReason;
            return;
        }
    } else {
        int suffix = 1;
        status = MakeNewFolderBelow(m_strSaveFolder, m_strRunFolderName, &suffix, &m_clsRunFolder);
        // The suffix stays 1 when the plain name was free. A suffix of 2 turns the name "N" into
        // "N_2" and the path "/pics/N/" into "/pics/N_2/". The old path is copied first because
        // the log line names both.
        if (status == ERROR_SUCCESS && suffix > 1) {
            const CStringW taken = m_strSavePath;
            m_strRunFolderName.AppendFormat(u"_%d", suffix);
            m_strSavePath = m_strSaveFolder;
            // The save folder may or may not end in a slash; trimming it lets the next format add
            // exactly one.
            m_strSavePath.TrimRight(u'/');
            m_strSavePath.AppendFormat(u"/%s/", m_strRunFolderName);
            CStringW line;
            line.Format(kRunFolderTakenLine, quillmoth::ShowableText(taken),
                        quillmoth::ShowableText(m_strSavePath));
            AppendLog(line);
        }
    }
    if (status != ERROR_SUCCESS) {
        m_strRunFolderReason = status == ERROR_ALREADY_EXISTS ? CStringW(kFolderNameTakenReason)
                                                              : quillmoth::SystemReasonText(status);
    }
}

// Adds up the engines' tallies. Relaxed loads are enough because each counter stands alone and no
// other data is read on the strength of it. The finish does not reset the tallies, so the totals
// stay readable until the next StartRun.
RunProgress CHarvestRun::GetRunProgress() const {
    RunProgress progress;
    for (const EngineTally& tally : m_clsTally) {
        progress.saved += static_cast<std::int32_t>(tally.saved.load(std::memory_order_relaxed));
        progress.failed += static_cast<std::int32_t>(tally.failed.load(std::memory_order_relaxed));
    }
    return progress;
}

RunState CHarvestRun::CurrentRunState() const {
    RunState state;
    switch (m_nRunState.load()) {
        case RUN_STATE_RUNNING:
            state.phase = RunPhase::kRunning;
            break;
        case RUN_STATE_STOPPING:
            state.phase = RunPhase::kStopping;
            break;
        default:
            break;
    }
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineTally& tally = m_clsTally[engine];
        EngineRunState& counts = state.engines[engine];
        counts.ran = m_bRan[engine].load();
        counts.running = m_bRunning[engine].load();
        counts.pagesFetched = tally.pagesFetched.load();
        counts.saved = tally.saved.load();
        counts.failed = tally.failed.load();
        counts.end = tally.end.load();
        counts.activity = m_clsActivity[engine].Get();
        counts.slowPicture = m_clsActivity[engine].Slowest(kSlowPictureAfter);
    }
    state.totals = GetRunProgress();
    return state;
}

// The caller must hold m_logMutex. That mutex is not recursive, so OnRunState must not call
// AppendLog, SetFrontEnd, StartRun or FinishRun on the same thread: each of them can take the lock
// again and would hang. The phase is passed in because CurrentRunState has no case for an ended
// run.
void CHarvestRun::TellRunState(RunPhase phase, RunEnd why) {
    if (m_pFrontEnd == nullptr) {
        return;
    }
    RunState state = CurrentRunState();
    state.phase = phase;
    state.end = why;
    m_pFrontEnd->OnRunState(state);
}

bool CHarvestRun::AnyWorkerRunning() const {
    return std::any_of(std::begin(m_bRunning), std::end(m_bRunning),
                       [](const std::atomic<bool>& running) { return running.load(); });
}

void CHarvestRun::AppendLog(CStringW line) {
    line += u"\r\n";
    std::lock_guard<std::mutex> lock(m_logMutex);
    // Set even when no front end is there to show the line. CompleteFinish lowers the flag, so the
    // next run's first line resets the view again.
    const bool firstLine = !m_bLogStarted;
    m_bLogStarted = true;
    if (m_bKeepLog) {
        m_strLog += line;
    }
    if (m_pFrontEnd == nullptr) {
        return;
    }
    if (firstLine) {
        m_pFrontEnd->ResetLogView(line);  // the whole log so far
    } else {
        m_pFrontEnd->AppendLogView(line);
    }
}

// Chooses the one thread that finishes the run. Only a caller that got true may go on to
// CompleteFinish, and it must do so, since nothing else takes the state from STOPPING back to
// IDLE.
bool CHarvestRun::BeginFinish() {
    std::int32_t expected = RUN_STATE_RUNNING;
    if (!m_nRunState.compare_exchange_strong(expected, RUN_STATE_STOPPING)) {
        return false;
    }
    // Another thread may see STOPPING before this id is stored. That does no harm: it finds an id
    // that is not its own and waits, as it should. Only the finishing thread needs to recognise
    // itself.
    m_idFinisher.store(std::this_thread::get_id());
    return true;
}

void CHarvestRun::FinishRun() {
    if (BeginFinish()) {
        CompleteFinish(RunEnd::kStopped);
        return;
    }
    // Someone else is finishing this run: let that finish end before returning, unless this
    // thread is the one doing it (a front end re-entering from its event loop).
    if (m_nRunState.load() == RUN_STATE_STOPPING &&
        m_idFinisher.load() != std::this_thread::get_id()) {
        IRunFrontEnd* frontEnd = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_logMutex);
            // Copied so that the wait below runs without the lock. The finishing thread needs the
            // log lock for its summary and its last state change, and would never get there if it
            // were held here.
            frontEnd = m_pFrontEnd;
        }
        if (frontEnd != nullptr) {
            frontEnd->WaitUntil([this] { return m_nRunState.load() != RUN_STATE_STOPPING; });
        }
    }
}

void CHarvestRun::CompleteFinish(RunEnd why) {
    IRunFrontEnd* frontEnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        frontEnd = m_pFrontEnd;
        TellRunState(RunPhase::kStopping);
    }
    HTHREAD threads[SEARCH_ENGINE_COUNT] = {};
    {
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        // The copy lets the workers be waited for without holding the threads lock. It also
        // records which engines were given a thread, which the steps below still need after
        // m_hThread has been emptied.
        std::copy(std::begin(m_hThread), std::end(m_hThread), std::begin(threads));
    }
    WaitForWorkers(frontEnd, threads);
    {
        // A worker whose flag came down may still be writing its end line: it does so under
        // this lock, and the summary must come after it.
        std::lock_guard<std::mutex> lock(m_frameEndMutex);
    }
    // Must come before the removal of empty folders, which closes the run folder's descriptor. A
    // summary.json written here also makes the folder non-empty, so it is kept even when no
    // picture was saved.
    WriteSummaryFile(threads);
    RemoveEmptyRunFolders(threads);
    {
        // The finishing worker itself is among these threads: its handle is kept until it
        // has ended and closed by the next run or by the record's end.
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        for (HTHREAD& thread : m_hThread) {
            if (thread != nullptr) {
                m_vecEndedThreads.push_back(thread);
                thread = nullptr;
            }
        }
    }
    // Duplicates and pictures too small are neither saved nor failed (and a dry run saves and
    // fails none).
    std::int32_t ended[SEARCH_ENGINE_COUNT] = {};
    std::int32_t failedPictures[SEARCH_ENGINE_COUNT] = {};
    bool listed[SEARCH_ENGINE_COUNT] = {};
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineTally& tally = m_clsTally[engine];
        failedPictures[engine] = static_cast<std::int32_t>(tally.failed.load());
        // FormatRunSummary expects the pictures that ended and subtracts the failures itself: 12
        // saved and 3 failed are passed as 15 and 3, and printed as 12 and 3.
        ended[engine] = static_cast<std::int32_t>(tally.saved.load()) + failedPictures[engine];
        listed[engine] = !m_clsRules.summaryOfAskedEnginesOnly || threads[engine] != nullptr;
    }
    // AppendLog takes the log lock itself, so this call has to stay before the lock that is taken
    // next.
    AppendLog(FormatRunSummary(m_strKeyword, ended, failedPictures, listed));

    std::lock_guard<std::mutex> lock(m_logMutex);
    std::fill(std::begin(m_nPicCount), std::end(m_nPicCount), 0);
    std::fill(std::begin(m_nNumberBase), std::end(m_nNumberBase), 0);
    // WriteSummaryFile has used the earlier counts by now. Clearing them makes the next run a new
    // one unless the front end sets a resumption again.
    m_clsResumption.reset();
    m_strLog.Empty();
    m_bLogStarted = false;
    // A stale id would make FinishRun, called on this thread during a later run's finish, take
    // itself for the finisher and return without waiting. It is cleared before the state turns
    // IDLE, because from then on another run may store its own.
    m_idFinisher.store(std::thread::id());
    // Under the lock, so that a next run's own state can only be told after this one.
    m_nRunState.store(RUN_STATE_IDLE);
    TellRunState(RunPhase::kEnded, why);
}

// Tied to the STOPPING state because the flag makes every transfer fail at once: raised during a
// normal run it would turn pictures still in progress into failures.
void CHarvestRun::AbandonTransfers() {
    if (m_nRunState.load() == RUN_STATE_STOPPING) {
        m_bAbandonTransfers.store(true);
    }
}

void CHarvestRun::WaitForWorkers(IRunFrontEnd* frontEnd,
                                 const HTHREAD (&threads)[SEARCH_ENGINE_COUNT]) {
    // A steady clock, so that a change of the system time neither shortens nor stretches the
    // grace.
    const auto graceEnd = std::chrono::steady_clock::now() + StopGrace();
    const auto workersEnded = [&] {
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            // An engine holds up the finish only while its flag is up and its thread has not
            // ended. The zero timeout makes this a test and not a wait, so the check returns at
            // once however often it is polled.
            if (m_bRunning[engine].load() && threads[engine] != nullptr &&
                WaitForSingleObject(threads[engine], 0) != WAIT_OBJECT_0) {
                return false;
            }
        }
        return true;
    };
    // The pictures in progress may complete within the grace; what still runs after it is
    // abandoned, which ends every worker within moments. Abandoning twice does no harm, so the
    // check may run as often as the front end polls it.
    const auto ended = [&] {
        if (workersEnded()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= graceEnd) {
            m_bAbandonTransfers.store(true);
        }
        return false;
    };
    if (workersEnded()) {
        return;  // the last worker finishing the run waits for nobody
    }
    if (frontEnd != nullptr) {
        frontEnd->WaitUntil(ended);
        return;
    }
    // Without a front end there are no events to keep flowing, so the same check is simply
    // repeated every 10 ms. It also raises the abandon flag once the grace is over.
    while (!ended()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CHarvestRun::RemoveEmptyRunFolders(const HTHREAD (&threads)[SEARCH_ENGINE_COUNT]) {
    if (!m_clsRunFolder.IsValid()) {
        return;  // a folder that was never had is never removed
    }
    // The engine folders go first, because a run folder that still holds an empty engine folder is
    // not empty itself. The results are ignored: a folder that cannot be removed just stays.
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        if (threads[engine] != nullptr) {
            (void)RemoveEmptyFolderAt(m_clsRunFolder.Get(), GetEngineProfile(engine).name);
        }
    }
    m_clsRunFolder.Reset();
    (void)RemoveEmptyFolderBelow(m_strSaveFolder, m_strRunFolderName);
}

void CHarvestRun::WriteSummaryFile(const HTHREAD (&threads)[SEARCH_ENGINE_COUNT]) {
    if (!m_pPictureSet->Rules().manifest) {
        return;
    }
    // This also covers a dry run, for which StartRun never takes a folder.
    if (!m_clsRunFolder.IsValid()) {
        return;  // no engine could use the run folder, and each has said why
    }
    RunSummary summary;
    summary.keyword = Utf8Of(m_strKeyword);
    summary.folder = Utf8Of(m_strRunFolderName);
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineTally& tally = m_clsTally[engine];
        EngineSummary& counts = summary.engines[engine];
        counts.ran = threads[engine] != nullptr;
        counts.pagesFetched = tally.pagesFetched.load();
        counts.linksFound = tally.linksFound.load();
        counts.saved = tally.saved.load();
        counts.failed = tally.failed.load();
        counts.duplicates = tally.duplicates.load();
        counts.tooSmall = tally.tooSmall.load();
        counts.optedOut = tally.optedOut.load();
        counts.end = tally.end.load();
        // What the earlier runs of the folder kept stays counted: their pictures are this
        // folder's as much as this run's.
        if (m_clsResumption) {
            // With 40 pictures saved earlier and 12 now, the file says 52, while the summary in
            // the log says 12. Failures, pages, links and opt-outs are this run's alone.
            counts.saved += m_clsResumption->earlier.savedCount[engine];
            counts.duplicates += m_clsResumption->earlier.duplicateCount[engine];
            counts.tooSmall += m_clsResumption->earlier.tooSmallCount[engine];
        }
    }
    const std::error_code error = WriteRunSummaryAt(m_clsRunFolder.Get(), summary);
    if (error) {
        CStringW line;
        line.Format(kSummaryUnwritableLine, quillmoth::ShowableText(RunFile(kSummaryFileName)),
                    quillmoth::SystemReasonText(error));
        // A failed write costs only this line; the finish goes on to the folders and the summary.
        AppendLog(line);
    }
}

// Ends the crawl of this engine only: the run's state is untouched, so the other engines go on.
void CHarvestRun::ManifestUnusable(ENUM_SEARCH_ENGINE engine, const std::error_code& reason) {
    CStringW line;
    line.Format(kManifestUnusableLine, GetEngineProfile(engine).name,
                quillmoth::ShowableText(RunFile(kManifestFileName)),
                quillmoth::SystemReasonText(reason));
    AppendLog(line);
    m_clsTally[engine].EndCrawl(CrawlEnd::kFolder);
}

// Gives a path for log lines, while the files themselves are written through the folder's
// descriptor. The name is appended as it is, so m_strSavePath has to end in a slash.
CStringW CHarvestRun::RunFile(const char* name) const {
    CStringW path = m_strSavePath;
    path += CStrA2CStrW(CStringA(name));
    return path;
}

void CHarvestRun::ReleaseEndedThreads(ThreadRelease release) {
    std::lock_guard<std::mutex> lock(m_threadsMutex);
    // Compacts the list in place: `kept` is where the next handle to keep goes, and it never
    // passes the one being read. If the second of three threads still runs, its handle moves to
    // the front and the erase below drops the other two places.
    auto kept = m_vecEndedThreads.begin();
    for (HTHREAD thread : m_vecEndedThreads) {
        if (release == ThreadRelease::kWaitForAll ||
            WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) {
            // For a thread already seen to have ended this returns at once; with kWaitForAll it is
            // the real wait. It happens under the threads lock, which CompleteFinish no longer
            // takes after listing the handles, so a finishing worker can still get out.
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        } else {
            *kept++ = thread;
        }
    }
    m_vecEndedThreads.erase(kept, m_vecEndedThreads.end());
}

CStringW FormatRunSummary(const CStringW& keyword,
                          const std::int32_t (&picCount)[SEARCH_ENGINE_COUNT],
                          const std::int32_t (&failCount)[SEARCH_ENGINE_COUNT]) {
    // One value per engine: if an engine were added without a fifth `true`, its entry would be
    // false and its line would silently be missing.
    static constexpr bool kEveryEngine[SEARCH_ENGINE_COUNT] = {true, true, true, true};
    return FormatRunSummary(keyword, picCount, failCount, kEveryEngine);
}

CStringW FormatRunSummary(const CStringW& keyword,
                          const std::int32_t (&picCount)[SEARCH_ENGINE_COUNT],
                          const std::int32_t (&failCount)[SEARCH_ENGINE_COUNT],
                          const bool (&listed)[SEARCH_ENGINE_COUNT]) {
    static constexpr const char16_t* kRule = u"*******************************************";
    static constexpr const char16_t* kEngineLines[SEARCH_ENGINE_COUNT] = {
        u"*  百度下载图片成功%d张，失败%d张...\r\n", u"*  必应下载图片成功%d张，失败%d张...\r\n",
        u"*  搜狗下载图片成功%d张，失败%d张...\r\n", u"*  360下载图片成功%d张，失败%d张...\r\n"};
    CStringW summary;
    summary += kRule;
    summary += u"\r\n";
    summary.AppendFormat(u"*  搜索 “%s”结束!\r\n", quillmoth::ShowableText(keyword));
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        if (listed[engine]) {
            // The row is picked by engine index, so the table above must follow the enum's order.
            // `picCount` must be at least `failCount`, since the successes are their difference.
            summary.AppendFormat(kEngineLines[engine], picCount[engine] - failCount[engine],
                                 failCount[engine]);
        }
    }
    // The closing rule brings its own CR LF and AppendLog adds another, so the summary in the log
    // is followed by an empty line.
    summary += kRule;
    summary += u"\r\n";
    return summary;
}

}  // namespace quillmoth
