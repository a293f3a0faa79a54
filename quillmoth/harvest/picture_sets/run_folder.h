// SPDX-License-Identifier: MIT
#pragma once
// Where a run puts its pictures: the run folder below the save folder, one engine folder in it
// per engine. The keyword names the run folder, so it is made safe for that first: it must not
// lead out of the save folder, nor put control characters into a name.

#include "platform/cstring.h"

namespace quillmoth {

// The run folder's path below the save folder: the keyword, "_" and the fourteen-digit time.
// The keyword goes in as typed (a "/" in it still nests folders), except that a part of it
// that is "." or ".." becomes "_" or "__" and every control character becomes "_".
[[nodiscard]] CStringW RunFolderName(const CStringW& keyword, const CStringW& timeString);

// The run folder: `saveFolder` without its trailing "/", then "/", RunFolderName and "/".
[[nodiscard]] CStringW BuildRunFolder(const CStringW& saveFolder, const CStringW& keyword,
                                      const CStringW& timeString);

}  // namespace quillmoth
