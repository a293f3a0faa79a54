// SPDX-License-Identifier: MIT
#include "testing/program_copy.h"

#include <sys/stat.h>

#include <sstream>

#include "testing/tool_run.h"

namespace testing_support {

namespace fs = std::filesystem;

bool EveryoneCanReach(const fs::path& folder) {
    fs::path path = fs::absolute(folder);
    for (;;) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (path == path.root_path()) {
            return true;
        }
        path = path.parent_path();
    }
}

std::string CopyForEveryone(const fs::path& program, const fs::path& folder, std::string* why) {
    const ToolResult libraries = RunTool({"ldd", program.string()});
    if (libraries.status != 0) {
        *why = "ldd cannot list the libraries of " + program.string() + ": " + libraries.err;
        return "";
    }
    std::error_code error;
    fs::create_directories(folder / "bin", error);
    fs::create_directories(folder / "lib", error);
    const fs::path copy = folder / "bin" / program.filename();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
    // "libname.so.1 => /path/libname.so.1 (0x...)": the build's own libraries are the ones
    // outside the system's folders.
    std::istringstream lines(libraries.out);
    for (std::string line; !error && std::getline(lines, line);) {
        const std::size_t arrow = line.find(" => /");
        if (arrow == std::string::npos) {
            continue;
        }
        const std::string path = line.substr(arrow + 4, line.find(" (", arrow) - arrow - 4);
        if (path.rfind("/lib", 0) == 0 || path.rfind("/usr/", 0) == 0) {
            continue;
        }
        const std::size_t start = line.find_first_not_of(" \t");
        const std::string name = line.substr(start, arrow - start);
        fs::copy_file(path, folder / "lib" / fs::path(name).filename(),
                      fs::copy_options::overwrite_existing, error);
    }
    for (const fs::path& part : {folder, folder / "bin", folder / "lib"}) {
        fs::permissions(part, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add, error);
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add, error);
    }
    if (error) {
        *why = "the copy of " + program.string() + " failed: " + error.message();
        return "";
    }
    if (!EveryoneCanReach(folder / "lib")) {
        *why = folder.string() + " (or a folder above it) cannot be entered by other users";
        return "";
    }
    return copy.string();
}

}  // namespace testing_support
