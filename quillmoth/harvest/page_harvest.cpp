#include "quillmoth/harvest/page_harvest.h"

#include "quillmoth/harvest/picture_download.h"

std::int32_t HarvestPage(ENUM_SEARCH_ENGINE engine, CHarvestRun* run, std::int32_t pageNumber,
                         const BYTE* page, DWORD pageBytes, CStringW engineFolder) {
    const EngineProfile& profile = GetEngineProfile(engine);
    return ScanPageLinks(profile, page, pageBytes, [&](const PageLink& picture) {
        if (run->m_nRunState.load() != RUN_STATE_RUNNING) {
            return false;
        }
        const std::int32_t number = ++run->m_nPicCount[engine];
        CStringW path;
        path.Format(u"%s%d_%s", engineFolder, number, picture.fileName);
        CStringW outcome = kOutcomeSuccess;
        const bool saved = DownloadPicture(picture.link, path, &run->m_bAbandonTransfers);
        if (!saved) {
            ++run->m_nFailCount[engine];
            outcome.Format(kOutcomeFailure, picture.link);
        }
        run->CountPicture(saved);
        CStringW line;
        line.Format(profile.progressLine, run->m_strKeyword, pageNumber, number, outcome);
        run->AppendLog(line);
        return true;
    });
}
