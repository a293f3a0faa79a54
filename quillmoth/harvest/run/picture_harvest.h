// SPDX-License-Identifier: MIT
#pragma once
// One link of a result page made into one picture of the run, in two steps: taken up (counted,
// numbered, named) when the crawl reaches it, and decided (judged by the run's picture-set
// rules, recorded, counted and logged) once its download has come to an end. Between the two
// the download runs (picture_flight.h), alongside the downloads of the engine's other pictures.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/network/picture_download.h"
#include "quillmoth/harvest/page_formats/page_links.h"
#include "quillmoth/harvest/picture_sets/picture_keeping.h"
#include "quillmoth/harvest/run/harvest_run.h"

namespace quillmoth {

// What follows a failed picture's line for a front end that wants the reason.
inline constexpr const char16_t* kFailureReasonAfterLine = u"（原因：%s）";

// A link taken up, and what is to become of it.
struct TakenPicture {
    enum class Step {
        kPassedOver,  // the earlier run saved it: no number, no line, no request
        kEndPage,     // the crawl is not to go on (a stop, also while waiting for the host)
        kDuplicate,   // --dedup: met before in the run, not asked for
        kDownload,    // to be downloaded to `path`
        kList,        // a dry run's: to be listed (ListPicture), not downloaded
    };
    Step step = Step::kEndPage;
    std::int32_t pageNumber = 0;
    std::int32_t number = 0;  // the picture number (m_nPicCount after it went up)
    CStringW link;
    CStringW fileName;
    CStringW path;            // "<engineFolder><number>_<file name>"
    std::string linkText;     // the link as UTF-8, when a picture-set rule needs it
    bool nameByType = false;  // the file is named by its type once saved (PageLink::nameByType)
    // A saved picture's file read back beside the downloads (ReadBeside), for its judging.
    std::optional<PictureReading> reading;
};

// Takes up `picture`, a link of page `pageNumber` of `engine`, for `run`, whose picture set
// (CHarvestRun::PictureSet) gives the rules. In this order:
// 1. The crawl must go on (CHarvestRun::CrawlGoesOn), else kEndPage.
// 2. The link counts as found (EngineTally::linksFound). A link the earlier run this one goes
//    on from saved, or found a duplicate or too small, is kPassedOver.
// 3. With a host delay, the host's turn is waited for; a stop meanwhile is kEndPage, before
//    the picture has a number.
// 4. m_nPicCount goes up by 1: the picture number, so numbers follow the links' order (at
//    2147483647 the crawl ends instead, with kNumbersExhaustedLine and CrawlEnd::kNumbers:
//    kEndPage). With --dedup, a link the run met before is kDuplicate; otherwise kDownload,
//    to "<engineFolder><number>_<file name>" (CHarvestRun::PicturePath).
// In a dry run (PictureSetRules::dryRun) no host is waited for, and a picture that would be
// downloaded is kList instead.
// Runs on the engine's worker thread.
[[nodiscard]] TakenPicture TakeUpPicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                                         std::int32_t pageNumber, const PageLink& picture,
                                         const CStringW& engineFolder);

// Decides `taken` (kDuplicate, or kDownload with its `download`, which may be null only for a
// duplicate):
// 1. A saved picture's file is complete. In a --manifest run one whose server opted out of AI
//    use is removed again (opt_out.h), unless the rules ignore that; one of a whole link is
//    named by its type (NameByPictureType, picture_file_name.h: `taken`'s path and file name
//    follow), then it is judged (picture_keeping.h) from its reading (`taken`.reading, else
//    read now): it does not decode, is too small, a
//    duplicate by content or a near-duplicate, it is removed again; a larger near-duplicate
//    replaces a smaller one kept before.
// 2. With a manifest, its record is added (and the replaced one's second record); one that
//    cannot be written makes a saved picture a failed one, its file removed, and after the
//    picture's line logs kManifestUnusableLine and ends the crawl. With an archive, its row is
//    added; one that cannot be written logs kArchiveUnusableLine and ends the crawl. Then its
//    outcome is counted once (CHarvestRun::CountPicture): saved, failed (or corrupt), a
//    duplicate (or near-duplicate), too small or opted out; a picture it replaced moves from
//    saved to duplicates.
// 3. The progress line: "成功!", "失败! 图片URL为:<link>", "重复!", "尺寸过小!", "图片已损坏!",
//    "近似重复!" or "不许用于AI!", unless the rules ask for no picture lines; a failure's reason
//    after it (kFailureReasonAfterLine) where the front end wants it
//    (CHarvestRun::LogsFailureReasons). The keyword and a failed link are shown with their
//    control characters written out (outside_text.h).
// 4. A picture that brings the engine's saved pictures to --max ends the crawl.
// Returns whether the crawl goes on. Runs on the engine's worker thread.
[[nodiscard]] bool DecidePicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine, TakenPicture& taken,
                                 const PictureDownload* download);

// Whether the picture `taken`, saved whole by `download`, is to be read back (ReadSavedPicture)
// before DecidePicture judges it: true when the rules judge saved pictures and its server did not
// opt out (where that counts). Names the file by its type first where its link asks for that
// (step 1 of DecidePicture), so that the reading and the judging see the file under its last
// name. Hand the reading to `taken`.reading; DecidePicture reads the file itself when it is
// missing. The engine's worker thread.
[[nodiscard]] bool ReadBeside(CHarvestRun* run, TakenPicture& taken,
                              const PictureDownload& download);

// The line of a link a dry run would download, its fields separated by tabs: the engine's key
// (engine_keys.h), the picture number, the file name it would be saved under in the engine
// folder, and the link (both with their control characters written out).
inline constexpr const char16_t* kDryRunLine = u"%s\t%d\t%d_%s\t%s";

// Lists `taken` (kList) as kDryRunLine; nothing is requested, written or recorded. The link
// that brings the engine's numbered links to --max ends the crawl. Returns whether the crawl
// goes on. Runs on the engine's worker thread.
[[nodiscard]] bool ListPicture(CHarvestRun* run, ENUM_SEARCH_ENGINE engine,
                               const TakenPicture& taken);

}  // namespace quillmoth
