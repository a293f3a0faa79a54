// SPDX-License-Identifier: MIT
#pragma once
// A file that appears whole under its name or not at all, for downloads that may fail or be
// abandoned half-way.
//
// The bytes go to a file without a name in the target's folder (O_TMPFILE), which is linked to
// the target's name once everything is written: a failure leaves nothing, and the folder sees one
// new entry instead of a temporary that is then renamed. Where the file system has no unnamed
// files, a named temporary beside the target (".download-<pid>-<n>.part") takes its place and is
// renamed onto the target. A link cannot replace a file, so where the target exists already the
// unnamed file is linked to such a temporary name and renamed onto the target: an existing file
// is replaced, as rename replaces it, and only when the new one is complete.

#include <cstddef>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/win_error.h"
#include "platform/win_types.h"

namespace platform {

// How files are published, process-wide. PUBLISH_AUTOMATIC: unnamed files where the file system
// has them, named temporaries elsewhere. PUBLISH_NAMED_TEMPORARY: named temporaries always (the
// way a file system without unnamed files is served; tests force it to exercise it anywhere).
enum ENUM_PUBLISH_WAY : int { PUBLISH_AUTOMATIC = 0, PUBLISH_NAMED_TEMPORARY = 1 };
PLATFORM_API void SetPublishWay(ENUM_PUBLISH_WAY way);
PLATFORM_API ENUM_PUBLISH_WAY GetPublishWay();

class PLATFORM_API CPublishedFile {
  public:
    // Opens the file that is to take the name `target` (a UTF-8 path whose folder exists).
    explicit CPublishedFile(std::string target);
    // A file that was not committed is removed, with its temporary name if it had one.
    ~CPublishedFile();
    CPublishedFile(const CPublishedFile&) = delete;
    CPublishedFile& operator=(const CPublishedFile&) = delete;

    // 0 when the file is open, else the file system's code (ERROR_PATH_NOT_FOUND for a missing
    // folder, ERROR_ACCESS_DENIED, ...).
    [[nodiscard]] DWORD OpenError() const { return m_nOpenError; }

    // Writes all of `data`. 0 or the file system's code.
    [[nodiscard]] DWORD Write(const char* data, std::size_t size);

    // Gives the file the target's name, replacing a file of that name. 0 or the file system's
    // code; on failure nothing new is left and an earlier file at the target is untouched.
    [[nodiscard]] DWORD Commit();

  private:
    [[nodiscard]] bool OpenUnnamed(const std::string& folder);
    void OpenNamed(const std::string& folder);
    [[nodiscard]] int LinkTo(const std::string& name) const;
    [[nodiscard]] DWORD ReplaceTarget();

    std::string m_strTarget;
    std::string m_strFolder;
    std::string m_strTemporary;  // the named temporary, when there is one
    CFileDescriptor m_clsFile;
    DWORD m_nOpenError = ERROR_SUCCESS;
    bool m_bUnnamed = false;
    bool m_bCommitted = false;
};

}  // namespace platform
