// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/page_harvest.h"

namespace quillmoth {

// Walks the same page bytes twice through FindPageLinks: the first pass only looks links up in
// `seen`, the second adds them and hands them to `flight`. A failed, stopped or fully repeated
// page returns after the first pass, before `beforeFirst` runs or `seen` changes. Both passes need
// the same `asked` and `reading`, or the look would not speak for the harvest.
PageLinksResult HarvestPage(ENUM_SEARCH_ENGINE engine, CHarvestRun* run, std::int32_t pageNumber,
                            const BYTE* page, DWORD pageBytes, const CStringW& engineFolder,
                            quillmoth::ENUM_ANSWER_FORM asked, CSeenLinks& seen,
                            CPictureFlight& flight, const std::function<void()>& beforeFirst,
                            ENUM_PAGE_READING reading) {
    const EngineProfile& profile = GetEngineProfile(engine);
    const auto stopped = [run, engine] { return !run->CrawlGoesOn(engine); };
    // A first look, up to the first link not met before: a page of repeats downloads nothing.
    bool anyNew = false;
    const PageLinksResult looked = FindPageLinks(
        profile, page, pageBytes, asked,
        [&](const PageLink& picture) {
            anyNew = !seen.Contains(picture.link);
            return !anyNew && !stopped();
        },
        stopped, reading);
    if (looked.result != 0) {
        return looked;
    }
    if (!anyNew) {
        // A stop can cut the look short before a new link turns up, which must not pass for a page
        // of repeats.
        return {stopped() ? HARVEST_STOPPED : HARVEST_REPEATED};
    }
    if (beforeFirst) {
        beforeFirst();
    }
    const PageLinksResult harvested = FindPageLinks(
        profile, page, pageBytes, asked,
        [&](const PageLink& picture) {
            if (stopped()) {
                return false;
            }
            if (reading == READ_CURRENT_FIRST && seen.Contains(picture.link)) {
                return true;  // today's answers repeat earlier results before their new ones
            }
            // Added before the outcome is known, so a picture that fails still counts as met.
            seen.Add(picture.link);
            return flight.Harvest(pageNumber, picture, engineFolder);
        },
        stopped, reading);
    flight.EndPage();
    return harvested;
}

}  // namespace quillmoth
