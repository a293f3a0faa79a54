#include "quillmoth/harvest/page_harvest.h"

#include "quillmoth/harvest/outside_text.h"
#include "quillmoth/harvest/picture_download.h"

namespace quillmoth {

std::int32_t HarvestPage(ENUM_SEARCH_ENGINE engine, CHarvestRun* run, std::int32_t pageNumber,
                         const BYTE* page, DWORD pageBytes, CStringW engineFolder) {
    const EngineProfile& profile = GetEngineProfile(engine);
    const auto stopped = [run] { return run->m_nRunState.load() != RUN_STATE_RUNNING; };
    return ScanPageLinks(
        profile, page, pageBytes,
        [&](const PageLink& picture) {
            if (stopped()) {
                return false;
            }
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
