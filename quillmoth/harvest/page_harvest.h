#pragma once
// The harvest of one result page: every link the page yields is numbered, downloaded into the
// engine folder and logged, one progress line per picture.

#include <cstdint>

#include "platform/cstring.h"
#include "platform/win_types.h"
#include "quillmoth/harvest/harvest_run.h"
#include "quillmoth/harvest/page_links.h"
#include "quillmoth/harvest/search_engine.h"

namespace quillmoth {

// Harvests `page` (`pageBytes` bytes followed by a zero byte; null when the fetch produced
// none) for `engine`, logging under `pageNumber`. Before every picture, and during the scan for
// links, the run state is tested: once it is no longer running the page ends. Each picture adds 1
// to the engine's m_nPicCount (the picture number), is saved as "<engineFolder><number>_<file
// name>" with DownloadPicture (only pictures are kept; the run's abandon flag ends a download),
// and a failure adds 1 to m_nFailCount; either way the picture is counted in the run's progress
// (CountPicture). The keyword and a failed link are shown in the log with
// their control characters written out (outside_text.h). Returns the ScanPageLinks result: 0,
// HARVEST_NO_LINKS, HARVEST_STOPPED or the conversion's code. Runs on the engine's worker thread.
std::int32_t HarvestPage(ENUM_SEARCH_ENGINE engine, CHarvestRun* run, std::int32_t pageNumber,
                         const BYTE* page, DWORD pageBytes, CStringW engineFolder);

}  // namespace quillmoth
