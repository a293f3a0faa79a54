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
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return PathErrorFromErrno(errno, path);
    }
    // The item itself may be a link: only its folder is resolved for the recorded path.
    char resolved[PATH_MAX];
    if (::realpath(parent.c_str(), resolved) == nullptr) {
        return PathErrorFromErrno(errno, parent);
    }
    const std::string folder(resolved);
    const std::string original = (folder == "/" ? std::string() : folder) + "/" + name;

    const std::string trash = TrashFolder();
    if (trash.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info")) {
        return Win32ErrorFromErrno(errno);
    }
    const std::string record =
        "[Trash Info]\nPath=" + EncodedPath(original) + "\nDeletionDate=" + DeletionDate() + "\n";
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
