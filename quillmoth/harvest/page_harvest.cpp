#include "quillmoth/harvest/page_harvest.h"

#include "quillmoth/harvest/outside_text.h"
#include "quillmoth/harvest/picture_download.h"

namespace quillmoth {

PageLinksResult HarvestPage(ENUM_SEARCH_ENGINE engine, CHarvestRun* run, std::int32_t pageNumber,
                            const BYTE* page, DWORD pageBytes, const CStringW& engineFolder,
                            quillmoth::ENUM_ANSWER_FORM asked, CSeenLinks& seen,
                            const std::function<void()>& beforeFirst) {
    const EngineProfile& profile = GetEngineProfile(engine);
    const auto stopped = [run] { return run->m_nRunState.load() != RUN_STATE_RUNNING; };
    // A first look, up to the first link not met before: a page of repeats downloads nothing.
    bool anyNew = false;
    const PageLinksResult looked = FindPageLinks(
        profile, page, pageBytes, asked,
        [&](const PageLink& picture) {
            anyNew = !seen.Contains(picture.link);
            return !anyNew && !stopped();
        },
        stopped);
    if (looked.result != 0) {
        return looked;
    }
    if (!anyNew) {
        return {stopped() ? HARVEST_STOPPED : HARVEST_REPEATED};
    }
    if (beforeFirst) {
        beforeFirst();
    }
    return FindPageLinks(
        profile, page, pageBytes, asked,
        [&](const PageLink& picture) {
            if (stopped()) {
                return false;
            }
            seen.Add(picture.link);
            const std::int32_t number = ++run->m_nPicCount[engine];
            CStringW path;
            path.Format(u"%s%d_%s", engineFolder, number, picture.fileName);
            CStringW outcome = kOutcomeSuccess;
            // The link is fetched as the page gave it; only the line shows it made harmless.
            const bool saved = DownloadPicture(picture.link, path, &run->m_bAbandonTransfers);
            if (!saved) {
                ++run->m_nFailCount[engine];
                outcome.Format(kOutcomeFailure, quillmoth::ShowableText(picture.link));
            }
            run->CountPicture(saved);
            CStringW line;
            line.Format(profile.progressLine, quillmoth::ShowableText(run->m_strKeyword),
                        pageNumber, number, outcome);
            run->AppendLog(line);
            return true;
        },
        stopped);
}

}  // namespace quillmoth
