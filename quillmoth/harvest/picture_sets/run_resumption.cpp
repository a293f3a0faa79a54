// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_resumption.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/folder_below.h"
#include "platform/win_error.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/picture_sets/newest_run_folder.h"
#include "quillmoth/harvest/picture_sets/run_folder.h"

namespace quillmoth {
namespace {

namespace fs = std::filesystem;

// The number a picture's name begins with ("12_abc.jpg" is 12), or none.
std::optional<std::int32_t> PictureNumberOf(const std::string& name) {
    const std::size_t underscore = name.find('_');
    if (underscore == 0 || underscore == std::string::npos) {
        return std::nullopt;
    }
    std::int32_t number = 0;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + underscore, number);
    if (failure != std::errc() || end != name.data() + underscore || number < 1) {
        return std::nullopt;
    }
    return number;
}

// The highest picture number among the names in `folder`; 0 when there is none.
std::int32_t HighestNumberIn(const fs::path& folder) {
    std::int32_t highest = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (const std::optional<std::int32_t> number =
                PictureNumberOf(it->path().filename().string())) {
            highest = std::max(highest, *number);
        }
    }
    return highest;
}

}  // namespace

ResumeFinding FindResumption(const CStringW& saveFolder, const CStringW& keyword,
                             RunResumption* resumption, std::size_t* badLine,
                             const StopTest& stopped) {
    *resumption = RunResumption();
    const std::optional<CStringW> time = FindNewestRunTime(saveFolder, keyword);
    if (!time) {
        return ResumeFinding::kNoRunYet;
    }
    resumption->time = *time;
    const fs::path runFolder = Utf8Of(BuildRunFolder(saveFolder, keyword, *time));
    platform::CFileDescriptor folder;
    if (platform::OpenFolderBelow(saveFolder, RunFolderName(keyword, *time), &folder) !=
        ERROR_SUCCESS) {
        return ResumeFinding::kUnreadable;
    }
    struct stat owner {};
    if (::fstat(folder.Get(), &owner) != 0 || owner.st_uid != ::geteuid()) {
        return ResumeFinding::kNotOwned;
    }
    switch (ReadManifestAt(folder.Get(), &resumption->earlier, badLine, stopped)) {
        case ManifestRead::kOk:
            break;
        case ManifestRead::kMissing:
            return ResumeFinding::kNoManifest;
        case ManifestRead::kUnreadable:
            return ResumeFinding::kUnreadable;
        case ManifestRead::kCorrupt:
            return ResumeFinding::kCorrupt;
        case ManifestRead::kNotRegular:
            return ResumeFinding::kNotRegular;
        case ManifestRead::kTooLarge:
            return ResumeFinding::kTooLarge;
        case ManifestRead::kStopped:
            return ResumeFinding::kStopped;
    }
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const fs::path engineFolder = runFolder / Utf8Of(CStringW(GetEngineProfile(engine).name));
        resumption->numberBase[engine] =
            std::max(resumption->earlier.highestIndex[engine], HighestNumberIn(engineFolder));
    }
    return ResumeFinding::kResumed;
}

}  // namespace quillmoth
