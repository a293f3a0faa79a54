// DownloadUrlFile: one address, its body streamed in fixed chunks into a file.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "brasswick.h"
#include "platform/file_api.h"
#include "platform/file_descriptor.h"
#include "platform/internet.h"

using platform::CFileDescriptor;
using platform::INTERNET_FLAG_NO_CACHE_WRITE;
using platform::INTERNET_OPEN_TYPE_PRECONFIG;
using platform::InternetCloseHandle;
using platform::InternetHandle;
using platform::InternetOpenW;
using platform::InternetReadFile;
using platform::Utf8FromWidePath;

namespace {

constexpr const char16_t* AGENT = u" Wendar/1.0 ";
constexpr DWORD READ_BYTES = 4095;
// "<h1>服务器错误</h1>" in GBK: the page some servers send instead of a missing picture.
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

// The body goes to a temporary beside the target and takes the target's name only when the
// download has succeeded, so a failed or rejected download leaves neither a partial picture nor
// a damaged earlier file behind.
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

    bool IsOpen() const { return m_clsFile.IsValid(); }

    // Collects the chunks and writes them in large blocks: a picture costs one or two writes
    // rather than one per chunk.
    bool Write(const char* data, std::size_t size) {
        if (m_nBuffered + size > sizeof m_szBuffer && !Flush()) {
            return false;
        }
        if (size >= sizeof m_szBuffer) {
            return WriteAll(data, size);
        }
        std::memcpy(m_szBuffer + m_nBuffered, data, size);
        m_nBuffered += size;
        return true;
    }

    // Closes the file and renames it onto `target`; false (and the temporary removed) on failure.
    bool Commit(const std::string& target) {
        if (!Flush()) {
            return false;
        }
        const int fd = m_clsFile.Release();
        if (::close(fd) != 0) {
            return false;
        }
        if (::rename(m_strPath.c_str(), target.c_str()) != 0) {
            return false;
        }
        m_bCommitted = true;
        return true;
    }

  private:
    bool Flush() {
        const std::size_t pending = m_nBuffered;
        m_nBuffered = 0;
        return pending == 0 || WriteAll(m_szBuffer, pending);
    }

    bool WriteAll(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(m_clsFile.Get(), data, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    char m_szBuffer[64 * 1024];
    std::size_t m_nBuffered = 0;
    std::string m_strPath;
    CFileDescriptor m_clsFile;
    bool m_bCreated = false;
    bool m_bCommitted = false;
};

// The target as a file-system name. The path goes through the ANSI code page as the narrow file
// calls take it; a character that the code page cannot hold would silently name another file,
// so such a path is refused instead.
bool TargetName(const char16_t* filePath, std::string* name) {
    CStringA narrow;
    CStringW back;
    if (WideCharToCharString(filePath, &narrow) != ERROR_SUCCESS ||
        CharToWideCharString(narrow.GetString(), &back) != ERROR_SUCCESS ||
        back.Str() != std::u16string_view(filePath)) {
        return false;
    }
    *name = Utf8FromWidePath(filePath);
    return !name->empty();
}

}  // namespace

bool DownloadUrlFile(const char16_t* url, const char16_t* filePath) {
    if (url == nullptr || filePath == nullptr || filePath[0] == u'\0') {
        return false;
    }
    const Handle session(InternetOpenW(AGENT, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) {
        return false;
    }
    const Handle address(
        InternetOpenUrlW(session.get(), url, nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!address) {
        return false;
    }
    std::string target;
    if (!TargetName(filePath, &target)) {
        return false;
    }
    CTemporaryFile file(target);
    if (!file.IsOpen()) {
        return false;
    }
    char buffer[READ_BYTES + 1] = {};
    for (;;) {
        DWORD bytes = 0;
        // A read that fails part-way is a failed download, not the end of the body.
        if (!InternetReadFile(address.get(), buffer, READ_BYTES, &bytes)) {
            return false;
        }
        if (bytes == 0) {
            break;
        }
        if (IsErrorPage(buffer, bytes) || !file.Write(buffer, bytes)) {
            return false;
        }
    }
    return file.Commit(target);
}
