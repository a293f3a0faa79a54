// SPDX-License-Identifier: MIT
#include "platform/published_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/file_api.h"
#include "platform/win_error.h"

namespace platform {

namespace {

std::atomic<int> g_nWay{PUBLISH_AUTOMATIC};
// Linking an open file by its descriptor alone (AT_EMPTY_PATH) is refused by kernels before 6.10
// unless the process holds CAP_DAC_READ_SEARCH; after the first refusal files are linked through
// their /proc/self/fd entries, which every kernel allows.
std::atomic<bool> g_bDescriptorLinkRefused{false};

bool ProcDescriptorsAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// Errors by which open(O_TMPFILE) says the file system (or the kernel) has no unnamed files.
bool MeansNoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string FolderOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

// A name for a temporary in `folder`: unique within the process by the counter and across
// processes by the pid; the exclusive create or link settles a clash with a leftover.
std::string TemporaryName(const std::string& folder) {
    static std::atomic<unsigned long> s_nCounter{0};
    static const int s_nPid = static_cast<int>(::getpid());
    char name[64];
    std::snprintf(name, sizeof name, "/.download-%d-%lu.part", s_nPid, s_nCounter.fetch_add(1));
    return folder + name;
}

constexpr int kTemporaryAttempts = 8;

}  // namespace

void SetPublishWay(ENUM_PUBLISH_WAY way) {
    g_nWay.store(way);
}

ENUM_PUBLISH_WAY GetPublishWay() {
    return static_cast<ENUM_PUBLISH_WAY>(g_nWay.load());
}

CPublishedFile::CPublishedFile(std::string target)
    : m_strTarget(std::move(target)), m_strFolder(FolderOf(m_strTarget)) {
    if (GetPublishWay() == PUBLISH_AUTOMATIC && OpenUnnamed(m_strFolder)) {
        return;
    }
    if (m_nOpenError == ERROR_SUCCESS) {
        OpenNamed(m_strFolder);
    }
}

CPublishedFile::~CPublishedFile() {
    m_clsFile.Reset();  // an unnamed file goes with its last descriptor
    if (!m_bCommitted && !m_strTemporary.empty()) {
        ::unlink(m_strTemporary.c_str());
    }
}

bool CPublishedFile::OpenUnnamed(const std::string& folder) {
    // Without /proc an unnamed file could not be given its name where the kernel refuses the
    // descriptor link, which shows only once the whole file is written.
    if (!ProcDescriptorsAvailable()) {
        return false;
    }
    m_clsFile.Reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (m_clsFile.IsValid()) {
        m_bUnnamed = true;
        return true;
    }
    if (!MeansNoUnnamedFiles(errno)) {
        m_nOpenError = PathErrorFromErrno(errno, m_strTarget);
    }
    return false;
}

void CPublishedFile::OpenNamed(const std::string& folder) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name = TemporaryName(folder);
        m_clsFile.Reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (m_clsFile.IsValid()) {
            m_strTemporary = std::move(name);
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    m_nOpenError = PathErrorFromErrno(errno, m_strTarget);
}

DWORD CPublishedFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_clsFile.Get(), data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? Win32ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return ERROR_SUCCESS;
}

// Links the unnamed file to `name`: 0, or the errno of the failure.
int CPublishedFile::LinkTo(const std::string& name) const {
    if (!g_bDescriptorLinkRefused.load()) {
        if (::linkat(m_clsFile.Get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOENT && errno != EPERM) {
            return errno;
        }
    }
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", m_clsFile.Get());
    if (::linkat(AT_FDCWD, entry, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return errno;
    }
    // The descriptor link failed where this one worked: it was refused, not the folder gone.
    g_bDescriptorLinkRefused.store(true);
    return 0;
}

// The target exists: the unnamed file takes a temporary name, is closed and is renamed over it.
// A close that fails may have lost written bytes: the earlier file then stays as it was.
DWORD CPublishedFile::ReplaceTarget() {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name = TemporaryName(m_strFolder);
        const int error = LinkTo(name);
        if (error == EEXIST) {
            continue;
        }
        if (error != 0) {
            return PathErrorFromErrno(error, m_strTarget);
        }
        m_strTemporary = std::move(name);
        if (::close(m_clsFile.Release()) != 0 ||
            ::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
            return PathErrorFromErrno(errno, m_strTarget);  // the destructor removes the name
        }
        m_strTemporary.clear();
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_EXISTS;
}

DWORD CPublishedFile::Commit() {
    if (m_bCommitted || !m_clsFile.IsValid()) {
        return ERROR_INVALID_HANDLE;
    }
    if (!m_bUnnamed) {
        // A close that fails may have lost written bytes: the file is not published then.
        if (::close(m_clsFile.Release()) != 0 ||
            ::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
            return PathErrorFromErrno(errno, m_strTarget);
        }
        m_bCommitted = true;
        return ERROR_SUCCESS;
    }
    const int error = LinkTo(m_strTarget);
    if (error != 0 && error != EEXIST) {
        return PathErrorFromErrno(error, m_strTarget);
    }
    if (error == EEXIST) {
        const DWORD status = ReplaceTarget();
        m_bCommitted = status == ERROR_SUCCESS;
        return status;
    }
    m_bCommitted = true;
    if (::close(m_clsFile.Release()) != 0) {  // the name was new: nothing earlier is lost
        const DWORD status = Win32ErrorFromErrno(errno);
        ::unlink(m_strTarget.c_str());
        return status;
    }
    return ERROR_SUCCESS;
}

}  // namespace platform
