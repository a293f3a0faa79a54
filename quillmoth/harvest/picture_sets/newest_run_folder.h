#pragma once
// The run folder that --resume goes on with: the newest one a keyword has in the save folder.

#include <optional>

#include "platform/cstring.h"

namespace quillmoth {

// The fourteen-digit time of the newest run folder of `keyword` below `saveFolder`: of the real
// folders (not links) named RunFolderName(keyword, time) (run_folder.h), the one with the
// latest time; none when there is none, or when a folder on the way to it is a link. The run
// folder is then BuildRunFolder(saveFolder, keyword, time).
[[nodiscard]] std::optional<CStringW> FindNewestRunTime(const CStringW& saveFolder,
                                                        const CStringW& keyword);

}  // namespace quillmoth
