// SPDX-License-Identifier: MIT
#pragma once
// The run folder that --resume goes on with: the newest one a keyword has in the save folder.

#include <optional>

#include "platform/cstring.h"

namespace quillmoth {

// The fourteen-digit time of the newest run folder of `keyword` below `saveFolder`: of the real
// folders (not links) named RunFolderName(keyword, time) (run_folder.h), or that with the
// suffix of a run whose name was taken ("_2" to "_9999"), the one with the latest time, and of
// the same time the highest suffix; none when there is none, or when a folder on the way to it
// is a link. The time comes with the suffix ("20250611093000_2"), so that the run folder is
// BuildRunFolder(saveFolder, keyword, time).
[[nodiscard]] std::optional<CStringW> FindNewestRunTime(const CStringW& saveFolder,
                                                        const CStringW& keyword);

}  // namespace quillmoth
