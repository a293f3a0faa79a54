#pragma once
// One link of a result page made into one picture of the run: numbered, downloaded into the
// engine folder, judged by the run's picture-set rules, recorded, counted and logged.

#include <cstdint>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/page_formats/page_links.h"
#include "quillmoth/harvest/run/harvest_run.h"

namespace quillmoth {

// Harvests `picture`, a link of page `pageNumber` of `engine`, for `run`, whose picture set
// (CHarvestRun::PictureSet) gives the rules. In this order:
// 1. The crawl must go on (CHarvestRun::CrawlGoesOn), else nothing happens.
// 2. The link counts as found (EngineTally::linksFound). A link the earlier run this one goes
//    on from saved, or found a duplicate or too small, is passed over: no number, no line, no
//    request.
// 3. With a host delay, the host's turn is waited for; a stop meanwhile ends the page before
//    the picture has a number.
// 4. m_nPicCount goes up by 1: the picture number (at 2147483647 the crawl ends instead, with
//    kNumbersExhaustedLine and CrawlEnd::kNumbers). With --dedup, a link the run met before
//    is a duplicate and not asked for; otherwise the picture is downloaded to
//    "<engineFolder><number>_<file name>" (CHarvestRun::PicturePath; retried as the rules
//    say). In a --manifest run a picture whose server opted out of AI use is removed again
//    (opt_out.h), unless the rules ignore that; a saved one of a whole link is named by its
//    type (NameByPictureType, picture_file_name.h), then judged (picture_keeping.h): it does
//    not decode, is too small, a duplicate by content or a near-duplicate, it is removed
//    again; a larger near-duplicate replaces a smaller one kept before.
// 5. With a manifest, its record is added (and the replaced one's second record); one that
//    cannot be written makes a saved picture a failed one, its file removed, and after the
//    picture's line logs kManifestUnusableLine and ends the crawl. With an archive, its row is
//    added; one that cannot be written logs kArchiveUnusableLine and ends the crawl. Then its
//    outcome is counted once (CHarvestRun::CountPicture): saved, failed (or corrupt), a
//    duplicate (or near-duplicate), too small or opted out; a picture it replaced moves from
//    saved to duplicates.
// 6. The progress line: "成功!", "失败! 图片URL为:<link>", "重复!", "尺寸过小!", "图片已损坏!",
//    "近似重复!" or "不许用于AI!", unless the rules ask for no picture lines. The keyword and a
//    failed link are shown with their control characters written out (outside_text.h).
// 7. A picture that brings the engine's saved pictures to --max ends the crawl.
// Returns false when the page is to end (a stop, or the end of the crawl); runs on the
// engine's worker thread.
[[nodiscard]] bool HarvestPicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                                  std::int32_t pageNumber, const PageLink& picture,
                                  const CStringW& engineFolder);

}  // namespace quillmoth
