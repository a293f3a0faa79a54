#include "quillmoth/harvest/picture_sets/newest_run_folder.h"

#include <filesystem>
#include <string>

#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/picture_sets/run_folder.h"

namespace quillmoth {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTimeDigits = 14;

bool IsRealFolder(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

}  // namespace

std::optional<CStringW> FindNewestRunTime(const CStringW& saveFolder, const CStringW& keyword) {
    // The name with an empty time ends in "_": what every run folder of the keyword begins with.
    const std::string prefix = Utf8Of(RunFolderName(keyword, CStringW()));
    const std::size_t slash = prefix.rfind('/');
    const std::string leaf = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    fs::path folder = Utf8Of(saveFolder);
    if (slash != std::string::npos) {
        for (const fs::path& part : fs::path(prefix.substr(0, slash))) {
            folder /= part;
            if (!IsRealFolder(folder)) {
                return std::nullopt;
            }
        }
    }
    std::string newest;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != leaf.size() + kTimeDigits || !name.starts_with(leaf)) {
            continue;
        }
        const std::string time = name.substr(leaf.size());
        if (IsDecimalDigits(time) && time > newest && IsRealFolder(it->path())) {
            newest = time;
        }
    }
    if (newest.empty()) {
        return std::nullopt;
    }
    return CStringW(std::u16string(newest.begin(), newest.end()));
}

}  // namespace quillmoth
