// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/newest_run_folder.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/picture_sets/run_folder.h"

namespace quillmoth {
namespace {

namespace fs = std::filesystem;

// Finds the latest run folder of a keyword by the names on disk. FindNewestRunTime asks
// RunFolderName for the prefix, walks down its parent folders, and scans the last one for names
// made of the prefix, this many digits and an optional suffix that SuffixNumber reads.
constexpr std::size_t kTimeDigits = 14;

// symlink_status does not follow a link, so a link to a folder is refused; a missing path fails
// the test as well.
bool IsRealFolder(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// The suffix of a run folder whose first name was taken ("_2" is 2); 1 for none, 0 when
// `text` is no suffix.
int SuffixNumber(std::string_view text) {
    if (text.empty()) {
        return 1;
    }
    // Admits "_" and one to four characters without a leading zero: "_10" goes on to give 10,
    // "_011" gives 0.
    if (text.size() < 2 || text.size() > 5 || text[0] != '_' || text[1] == '0') {
        return 0;
    }
    const std::optional<std::uint64_t> number = ParseWholeNumber(text.substr(1), 2, 9999);
    return number ? static_cast<int>(*number) : 0;
}

}  // namespace

std::optional<CStringW> FindNewestRunTime(const CStringW& saveFolder, const CStringW& keyword) {
    // The name with an empty time ends in "_": what every run folder of the keyword begins with.
    const std::string prefix = Utf8Of(RunFolderName(keyword, CStringW()));
    const std::size_t slash = prefix.rfind('/');
    const std::string leaf = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    fs::path folder = Utf8Of(saveFolder);
    if (slash != std::string::npos) {
        // Each level is tested by itself, since a link in the middle would not show in the last
        // one.
        for (const fs::path& part : fs::path(prefix.substr(0, slash))) {
            folder /= part;
            if (!IsRealFolder(folder)) {
                return std::nullopt;
            }
        }
    }
    std::string newest;
    int newestSuffix = 0;
    std::error_code error;
    // A folder that cannot be opened sets the error, the loop does not run, and the result is
    // none.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < leaf.size() + kTimeDigits || !name.starts_with(leaf)) {
            continue;
        }
        const std::string time = name.substr(leaf.size(), kTimeDigits);
        const int suffix = SuffixNumber(std::string_view(name).substr(leaf.size() + kTimeDigits));
        // Times of equal length compare as text in the order of their numbers. The disk is asked
        // last, only for a name that would win.
        if (IsDecimalDigits(time) && suffix > 0 &&
            (time > newest || (time == newest && suffix > newestSuffix)) &&
            IsRealFolder(it->path())) {
            newest = time;
            newestSuffix = suffix;
        }
    }
    if (newest.empty()) {
        return std::nullopt;
    }
    CStringW time(std::u16string(newest.begin(), newest.end()));
    // A suffix of 1 stands for a plain name, so nothing is appended for it.
    if (newestSuffix > 1) {
        time.AppendFormat(u"_%d", newestSuffix);
    }
    return time;
}

}  // namespace quillmoth
