// SPDX-License-Identifier: MIT
// The worker frame every engine's thread runs: session, engine folder, crawl, end line, and
// the finish of the run by the last worker to end.

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <optional>

#include "brasswick.h"
#include "platform/folder_below.h"
#include "platform/internet/internet.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/system_reason.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/picture_sets/picture_set.h"
#include "quillmoth/harvest/run/engine_crawl.h"
#include "quillmoth/harvest/run/harvest_run.h"

namespace quillmoth {

using platform::CInternetSession;
using platform::INTERNET_FLAG_DONT_CACHE;
using platform::INTERNET_OPEN_TYPE_PRECONFIG;
using platform::MakeWritableFolderAt;

DWORD CHarvestRun::BaiduThreadProc(void* parameter) {
    return static_cast<CHarvestRun*>(parameter)->RunWorker(SEARCH_ENGINE_BAIDU);
}

DWORD CHarvestRun::BingThreadProc(void* parameter) {
    return static_cast<CHarvestRun*>(parameter)->RunWorker(SEARCH_ENGINE_BING);
}

DWORD CHarvestRun::SogouThreadProc(void* parameter) {
    return static_cast<CHarvestRun*>(parameter)->RunWorker(SEARCH_ENGINE_SOGOU);
}

DWORD CHarvestRun::So360ThreadProc(void* parameter) {
    return static_cast<CHarvestRun*>(parameter)->RunWorker(SEARCH_ENGINE_360);
}

std::int32_t CHarvestRun::Crawl(ENUM_SEARCH_ENGINE engine, CInternetSession& session,
                                const CStringW& engineFolder) {
    return CrawlEngine(this, engine, session, engineFolder);
}

CStringW CHarvestRun::PicturePath(ENUM_SEARCH_ENGINE engine, const CStringW& engineFolder,
                                  std::int32_t number, const CStringW& fileName) const {
    static const bool s_bProcAvailable = ::access("/proc/self/fd", X_OK) == 0;
    CStringW path;
    if (s_bProcAvailable && m_clsEngineFolder[engine].IsValid()) {
        path.Format(u"/proc/self/fd/%d/%d_%s", m_clsEngineFolder[engine].Get(), number, fileName);
    } else {
        path.Format(u"%s%d_%s", engineFolder, number, fileName);
    }
    return path;
}

DWORD CHarvestRun::RunWorker(ENUM_SEARCH_ENGINE engine) {
    const EngineProfile& profile = GetEngineProfile(engine);
    // The flag was raised by StartRun before this thread was created.
    std::int32_t code = 0;
    CInternetSession session(profile.sessionAgent, 0, INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                             nullptr, INTERNET_FLAG_DONT_CACHE);
    session.SetAbandonFlag(&m_bAbandonTransfers);  // a stop past its grace ends the page fetches
    CStringW engineFolder;
    engineFolder.Format(u"%s%s/", m_strSavePath, profile.name);
    // Made in the run folder without following a link planted there, and written once before
    // any picture: a folder that cannot take the pictures ends the crawl before it fetches
    // anything, with the reason, instead of showing as one failed picture after another.
    CStringW folderReason = m_strRunFolderReason;
    if (m_clsRunFolder.IsValid()) {
        const DWORD status = MakeWritableFolderAt(m_clsRunFolder.Get(), profile.name);
        if (status == ERROR_SUCCESS) {
            m_clsEngineFolder[engine].Reset(
                ::openat(m_clsRunFolder.Get(), Utf8Of(CStringW(profile.name)).c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (status == ERROR_ALREADY_EXISTS) {
            folderReason = kFolderNameTakenReason;
        } else if (status != ERROR_SUCCESS) {
            folderReason = quillmoth::SystemReasonText(status);
        }
    }
    const std::optional<std::int32_t> maxSaved = m_pPictureSet->Rules().maxSaved;
    if (!folderReason.IsEmpty()) {
        CStringW line;
        line.Format(kFolderUnusableLine, profile.name, quillmoth::ShowableText(engineFolder),
                    folderReason);
        AppendLog(line);
        m_clsTally[engine].EndCrawl(CrawlEnd::kFolder);
    } else if (const std::error_code manifestError =
                   m_pPictureSet->OpenManifest(m_clsRunFolder.Get())) {
        // A run that keeps a manifest downloads nothing it could not record.
        ManifestUnusable(engine, manifestError);
    } else if (maxSaved && m_pPictureSet->SavedBeforeBy(engine) >= *maxSaved) {
        m_clsTally[engine].EndCrawl(CrawlEnd::kMax);
    } else {
        try {
            code = Crawl(engine, session, engineFolder);
        } catch (const std::exception&) {
            code = -1;
        }
    }
    session.Close();
    m_clsEngineFolder[engine].Reset();
    bool last = false;
    {
        // Flag, end line and last-worker test as one step: a worker that sees this flag down
        // finds this end line in the log already, so no end line can follow the summary.
        std::lock_guard<std::mutex> lock(m_frameEndMutex);
        m_bRunning[engine].store(false);
        AppendLog(profile.endLine);
        last = !AnyWorkerRunning() && m_nRunState.load() == RUN_STATE_RUNNING;
    }
    if (last && BeginFinish()) {
        CompleteFinish(RunEnd::kCrawlsEnded);
    }
    return static_cast<DWORD>(code);
}

}  // namespace quillmoth
