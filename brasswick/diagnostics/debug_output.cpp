// SPDX-License-Identifier: MIT
#include "diagnostics/debug_output.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/code_page.h"

using platform::CP_UTF8;
using platform::WideCharToMultiByte;

namespace brasswick_internal {
namespace {

std::string ToUtf8(const CStringW& text) {
    if (text.IsEmpty()) {
        return std::string();
    }
    // The first call only measures. The length is passed explicitly, so the count includes no
    // terminator and the string is sized exactly for the second call.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.GetString(), text.GetLength(), nullptr,
                                          0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.GetString(), text.GetLength(), out.data(), bytes, nullptr,
                        nullptr);
    return out;
}

void WriteWhole(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Other errors give up, and so does a result of 0, which would otherwise repeat forever.
        if (written <= 0) {
            return;
        }
        // A write may take only part of the bytes; the next round continues after them.
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

void ShowDiagnosticLine(const CStringW& text) {
    const std::string line = ToUtf8(text);
    const char* sink = std::getenv("BRASSWICK_DEBUG_OUTPUT");
    if (sink == nullptr || *sink == '\0') {
        ::syslog(LOG_DEBUG, "%s", line.c_str());
        return;
    }
    const std::string withEnd = line + "\r\n";
    if (std::strcmp(sink, "stderr") == 0) {
        WriteWhole(STDERR_FILENO, withEnd);
        return;
    }
    // The channel's own failures are not reported: it is the place failures are reported to.
    const int fd = ::open(sink, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    WriteWhole(fd, withEnd);
    ::close(fd);
}

}  // namespace brasswick_internal
