#include "platform/url_file_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/file_api.h"
#include "platform/file_descriptor.h"
#include "platform/internet.h"
#include "platform/win_error.h"

namespace platform {

namespace {

constexpr const char16_t* AGENT = u" Wendar/1.0 ";
// "<h1>服务器错误</h1>" in GBK: the page some servers send instead of a missing file.
constexpr std::string_view ERROR_PAGE_MARKER(
    "\x3C\x68\x31\x3E\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3\x3C\x2F\x68\x31\x3E", 19);
constexpr std::string_view STATUS_MARKER("404");
constexpr std::string_view NOT_FOUND_TEXT("404 File Not Found");

struct HandleCloser {
    void operator()(InternetHandle* handle) const { InternetCloseHandle(handle); }
};
using Handle = std::unique_ptr<InternetHandle, HandleCloser>;

// A chunk is judged as text: the bytes up to its first zero byte.
bool IsErrorPage(const char* chunk, DWORD bytes) {
    const auto* zero = static_cast<const char*>(std::memchr(chunk, '\0', bytes));
    const std::string_view text(chunk,
                                zero != nullptr ? static_cast<std::size_t>(zero - chunk) : bytes);
    if (text.find(ERROR_PAGE_MARKER) != std::string_view::npos &&
        text.find(STATUS_MARKER) != std::string_view::npos) {
        return true;
    }
    return text == NOT_FOUND_TEXT;
}

// The body goes to a temporary beside the target and takes the target's name only on commit.
class CTemporaryFile {
  public:
    explicit CTemporaryFile(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
        for (int attempt = 0; attempt < 8 && !m_clsFile.IsValid(); ++attempt) {
            // Unique within the process by the counter and across processes by the pid;
            // O_EXCL settles any clash with a leftover of an earlier process.
            static std::atomic<unsigned long> s_nCounter{0};
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, "/.download-%d-%lu.part",
                          static_cast<int>(::getpid()), s_nCounter.fetch_add(1));
            m_strPath = folder + suffix;
            m_clsFile.Reset(
                ::open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!m_clsFile.IsValid() && errno != EEXIST) {
                break;
            }
        }
        m_nOpenError = m_clsFile.IsValid() ? ERROR_SUCCESS : PathErrorFromErrno(errno, m_strPath);
        m_bCreated = m_clsFile.IsValid();
    }
    ~CTemporaryFile() {
        m_clsFile.Reset();
        if (m_bCreated && !m_bCommitted) {
            ::unlink(m_strPath.c_str());
        }
    }
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    // 0 when the temporary exists, else why it could not be created.
    DWORD OpenError() const { return m_nOpenError; }

    // Collects the chunks and writes them in large blocks: a picture costs one or two writes
    // rather than one per chunk. 0 or the file system's code.
    DWORD Write(const char* data, std::size_t size) {
        if (m_nBuffered + size > sizeof m_szBuffer) {
            if (const DWORD status = Flush(); status != ERROR_SUCCESS) {
                return status;
            }
        }
        if (size >= sizeof m_szBuffer) {
            return WriteAll(data, size);
        }
        std::memcpy(m_szBuffer + m_nBuffered, data, size);
        m_nBuffered += size;
        return ERROR_SUCCESS;
    }

    // Closes the file and renames it onto `target`; on failure the temporary is removed.
    DWORD Commit(const std::string& target) {
        if (const DWORD status = Flush(); status != ERROR_SUCCESS) {
            return status;
        }
        const int fd = m_clsFile.Release();
        if (::close(fd) != 0 || ::rename(m_strPath.c_str(), target.c_str()) != 0) {
            return PathErrorFromErrno(errno, target);
        }
        m_bCommitted = true;
        return ERROR_SUCCESS;
    }

  private:
    DWORD Flush() {
        const std::size_t pending = m_nBuffered;
        m_nBuffered = 0;
        return pending == 0 ? ERROR_SUCCESS : WriteAll(m_szBuffer, pending);
    }

    DWORD WriteAll(const char* data, std::size_t size) {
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

    char m_szBuffer[64 * 1024];
    std::size_t m_nBuffered = 0;
    std::string m_strPath;
    CFileDescriptor m_clsFile;
    DWORD m_nOpenError = ERROR_SUCCESS;
    bool m_bCreated = false;
    bool m_bCommitted = false;
};

// The target as a file-system name. The path goes through the ANSI code page as the narrow file
// calls take it; a character that the code page cannot hold would silently name another file,
// so such a path is refused instead.
bool TargetName(const char16_t* filePath, std::string* name) {
    const int narrowBytes =
        WideCharToMultiByte(CP_ACP, 0, filePath, -1, nullptr, 0, nullptr, nullptr);
    if (narrowBytes <= 0) {
        return false;
    }
    std::string narrow(static_cast<std::size_t>(narrowBytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, filePath, -1, narrow.data(), narrowBytes, nullptr, nullptr);
    const int wideUnits = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    if (wideUnits <= 0) {
        return false;
    }
    std::u16string back(static_cast<std::size_t>(wideUnits), u'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, back.data(), wideUnits);
    back.pop_back();  // the terminator
    if (back != std::u16string_view(filePath)) {
        return false;
    }
    *name = Utf8FromWidePath(filePath);
    return !name->empty();
}

bool IsSuccessStatus(HINTERNET address) {
    DWORD status = 0;
    return InternetQueryStatusCode(address, &status) && status >= 200 && status <= 299;
}

}  // namespace

DWORD DownloadUrlToFile(const char16_t* url, const char16_t* filePath, const UrlFileRules& rules) {
    if (url == nullptr || filePath == nullptr || filePath[0] == u'\0') {
        return ERROR_INVALID_PARAMETER;
    }
    const Handle session(InternetOpenW(AGENT, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) {
        return GetLastError();
    }
    if (rules.abandon != nullptr) {
        InternetSetAbandonFlag(session.get(), rules.abandon);
    }
    const Handle address(
        InternetOpenUrlW(session.get(), url, nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!address) {
        return GetLastError();
    }
    // An error status announces an error page, whatever its body looks like.
    if (!IsSuccessStatus(address.get())) {
        return ERROR_INVALID_DATA;
    }
    std::string target;
    if (!TargetName(filePath, &target)) {
        return ERROR_INVALID_NAME;
    }
    CTemporaryFile file(target);
    if (file.OpenError() != ERROR_SUCCESS) {
        return file.OpenError();
    }
    char buffer[URL_FILE_CHUNK_BYTES + 1] = {};
    std::uint64_t received = 0;
    bool first = true;
    for (;;) {
        DWORD bytes = 0;
        // A read that fails part-way is a failed download, not the end of the body.
        if (!InternetReadFile(address.get(), buffer, URL_FILE_CHUNK_BYTES, &bytes)) {
            return GetLastError();
        }
        if (first && rules.acceptFirstBytes != nullptr &&
            !rules.acceptFirstBytes(std::string_view(buffer, bytes))) {
            return ERROR_INVALID_DATA;
        }
        first = false;
        if (bytes == 0) {
            break;
        }
        received += bytes;
        if (rules.maxBodyBytes != 0 && received > rules.maxBodyBytes) {
            return ERROR_FILE_TOO_LARGE;
        }
        if (IsErrorPage(buffer, bytes)) {
            return ERROR_INVALID_DATA;
        }
        if (const DWORD status = file.Write(buffer, bytes); status != ERROR_SUCCESS) {
            return status;
        }
    }
    return file.Commit(target);
}

}  // namespace platform
