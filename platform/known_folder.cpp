// SPDX-License-Identifier: MIT
#include "platform/known_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kPathUnits = 260;

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != 0) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return std::string();
}

// The XDG base directory rules: a relative XDG_CONFIG_HOME is ignored.
std::string ConfigHome(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return config;
    }
    return home + "/.config";
}

// The value of `key` (as "XDG_DESKTOP_DIR=") in user-dirs.dirs, quotes taken off and $HOME
// expanded; empty when the file or the line is missing. The last such line counts, as the shell
// reading it would.
std::string UserDirSetting(const std::string& home, std::string_view kKey) {
    std::ifstream file(ConfigHome(home) + "/user-dirs.dirs");
    std::string value;
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(kKey)) {
            continue;
        }
        std::string text = line.substr(kKey.size());
        if (text.size() > 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
        }
        if (text.starts_with("$HOME")) {
            text = home + text.substr(5);
        }
        value = text;
    }
    return value;
}

// "." and ".." resolved, doubled and trailing separators dropped.
std::string CleanPath(const std::string& path) {
    std::string clean = std::filesystem::path(path).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') {
        clean.pop_back();
    }
    return clean;
}

}  // namespace

BOOL SHGetSpecialFolderPathW(HWND /*owner*/, LPWSTR path, int folder, BOOL /*create*/) {
    if (path == nullptr) {
        return FALSE;
    }
    path[0] = u'\0';
    const bool pictures = folder == CSIDL_MYPICTURES;
    if (folder != CSIDL_DESKTOP && folder != CSIDL_DESKTOPDIRECTORY && !pictures) {
        return FALSE;
    }
    const std::string home = HomeFolder();
    if (home.empty()) {
        return FALSE;
    }
    std::string named = UserDirSetting(home, pictures ? "XDG_PICTURES_DIR=" : "XDG_DESKTOP_DIR=");
    if (named.empty() && pictures) {
        const char* setting = std::getenv("XDG_PICTURES_DIR");
        named = setting != nullptr ? setting : "";
    }
    if (pictures && (named.empty() || CleanPath(named) == CleanPath(home))) {
        return FALSE;
    }
    if (named.empty()) {
        named = home + "/Desktop";
    }
    std::u16string wide;
    try {
        wide = std::filesystem::path(CleanPath(named)).u16string();
    } catch (const std::exception&) {
        return FALSE;  // a setting that is not UTF-8 names no folder we could give
    }
    if (wide.empty() || wide.size() >= kPathUnits) {
        return FALSE;
    }
    wide.copy(path, wide.size());
    path[wide.size()] = u'\0';
    return TRUE;
}

}  // namespace platform
