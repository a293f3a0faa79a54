// SPDX-License-Identifier: MIT
// The user's trash in the freedesktop.org layout: Trash/files holds what was trashed, Trash/info
// one "<name>.trashinfo" per item. The info file is created first and exclusively, so that two
// deleters never pick the same name; the move never replaces anything already in the trash.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/file_api.h"
#include "platform/shell_file_operation.h"
#include "platform/time_class.h"
#include "platform/win_error.h"

namespace platform {

namespace {

constexpr int kMaxNameAttempts = 10000;

// The trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is unset, empty or
// not absolute (the base-directory rules ignore relative values).
std::string TrashFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/Trash";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return std::string();
    }
    return std::string(home) + "/.local/share/Trash";
}

// mkdir -p with the trash's private mode for what is created.
bool MakeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            const std::string prefix = path.substr(0, at);
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path as the info file records it: percent-encoded bytes, "/" and unreserved ones kept.
std::string EncodedPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~' || byte == '/';
        if (kept) {
            text += ch;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        }
    }
    return text;
}

std::string DeletionDate() {
    struct tm fields {};
    char text[32] = "1970-01-01T00:00:00";
    if (Localtime64(Time64(), &fields)) {
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
    }
    return text;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without RENAME_NOREPLACE: check, then move.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// mkdir for a trash folder that must be ours: a folder, not a link, owned by us.
bool OwnFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

// The folder just below the first one, going up from `folder`, that lies on another device:
// the top of the volume that `device` is.
std::string VolumeTop(std::string folder, dev_t device) {
    while (folder != "/") {
        const std::size_t slash = folder.rfind('/');
        const std::string parent = slash == 0 ? std::string("/") : folder.substr(0, slash);
        struct stat info {};
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) {
            return folder;
        }
        folder = parent;
    }
    return folder;
}

// The volume's own trash: $topdir/.Trash/$uid where an administrator has made $topdir/.Trash (a
// sticky folder, not a link), else $topdir/.Trash-$uid. Empty when neither can be used.
std::string VolumeTrash(const std::string& top) {
    const std::string uid = std::to_string(::geteuid());
    const std::string base = top == "/" ? std::string() : top;
    const std::string shared = base + "/.Trash";
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX) != 0) {
        const std::string mine = shared + "/" + uid;
        if (OwnFolder(mine) && OwnFolder(mine + "/files") && OwnFolder(mine + "/info")) {
            return mine;
        }
    }
    const std::string mine = base + "/.Trash-" + uid;
    if (OwnFolder(mine) && OwnFolder(mine + "/files") && OwnFolder(mine + "/info")) {
        return mine;
    }
    return std::string();
}

// Reserves a name with an exclusive info file, then moves the item beside it.
DWORD MoveIntoTrash(const std::string& path, const std::string& name, const std::string& trash,
                    const std::string& recordedPath) {
    const std::string record = "[Trash Info]\nPath=" + EncodedPath(recordedPath) +
                               "\nDeletionDate=" + DeletionDate() + "\n";
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::string trashedName = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string infoPath = trash + "/info/" + trashedName + ".trashinfo";
        CFileHandle infoFile(
            ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!infoFile.IsValid()) {
            if (errno == EEXIST) {
                continue;
            }
            return Win32ErrorFromErrno(errno);
        }
        if (!WriteAll(infoFile.Descriptor(), record) || ::fsync(infoFile.Descriptor()) != 0) {
            const DWORD code = Win32ErrorFromErrno(errno);
            ::unlink(infoPath.c_str());
            return code;
        }
        infoFile.Close();
        if (MoveWithoutReplacing(path, trash + "/files/" + trashedName)) {
            return ERROR_SUCCESS;
        }
        const int error = errno;
        ::unlink(infoPath.c_str());
        if (error != EEXIST && error != ENOTEMPTY) {
            return Win32ErrorFromErrno(error);
        }
    }
    return ERROR_ALREADY_EXISTS;
}

}  // namespace

DWORD MoveToTrash(const char* utf8Path) {
    if (utf8Path == nullptr || *utf8Path == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string path(utf8Path);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    if (name.empty() || name == "." || name == ".." || path == "/") {
        return ERROR_ACCESS_DENIED;
    }
    struct stat item {};
    if (::lstat(path.c_str(), &item) != 0) {
        return PathErrorFromErrno(errno, path);
    }
    // The item itself may be a link: only its folder is resolved for the recorded path.
    char resolved[PATH_MAX];
    if (::realpath(parent.c_str(), resolved) == nullptr) {
        return PathErrorFromErrno(errno, parent);
    }
    const std::string folder(resolved);
    const std::string formerPath = (folder == "/" ? std::string() : folder) + "/" + name;

    // The home trash when it is on the item's volume (a move never copies).
    const std::string home = TrashFolder();
    struct stat homeInfo {};
    if (!home.empty() && MakeFolders(home + "/files") && MakeFolders(home + "/info") &&
        ::stat((home + "/files").c_str(), &homeInfo) == 0 && homeInfo.st_dev == item.st_dev) {
        return MoveIntoTrash(path, name, home, formerPath);
    }
    // Otherwise the trash of the item's own volume, which records paths from its top.
    const std::string top = VolumeTop(folder, item.st_dev);
    const std::string trash = VolumeTrash(top);
    if (trash.empty()) {
        return home.empty() ? ERROR_PATH_NOT_FOUND : ERROR_NOT_SAME_DEVICE;
    }
    const std::string relative =
        top == "/" ? formerPath.substr(1) : formerPath.substr(top.size() + 1);
    return MoveIntoTrash(path, name, trash, relative);
}

}  // namespace platform
