// SPDX-License-Identifier: MIT
#include "quillmoth/cli/progress_line.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_profiles.h"

namespace quillmoth {
namespace {

constexpr int kColumnsWhenUnknown = 80;
// Back to the line's start, then clear to its end (ECMA-48 EL).
constexpr const char* kLineStart = "\r";
constexpr const char* kClearToEnd = "\x1B[K";

// Columns on a terminal: one for ASCII, two for anything else (the engine names and the words
// are Chinese, which takes two).
int ColumnsOf(const std::string& text) {
    int columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            columns += 1;
        } else if (byte >= 0xC0) {
            columns += 2;  // a lead byte; continuation bytes take no column
        }
    }
    return columns;
}

std::string Segment(ENUM_SEARCH_ENGINE engine, const EngineProgress& progress) {
    return Utf8Of(CStringW(GetEngineProfile(engine).name)) + " " + std::to_string(progress.pages) +
           "页 成功" + std::to_string(progress.saved) + " 失败" + std::to_string(progress.failed) +
           " 重复" + std::to_string(progress.duplicates);
}

// The first characters of `text` (UTF-8) that take at most `room` columns.
std::string CutToColumns(const std::string& text, int room) {
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
            ++next;
        }
        if (ColumnsOf(text.substr(0, next)) > room) {
            break;
        }
        end = next;
    }
    return text.substr(0, end);
}

}  // namespace

CProgressLine::CProgressLine(int fd, Clock clock, int columns)
    : m_hFd(fd),
      m_fnClock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_nColumns(columns) {}

bool CProgressLine::BelongsOn(int fd) {
    const char* term = std::getenv("TERM");
    return ::isatty(fd) == 1 && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

std::string CProgressLine::Render(const EngineProgressTable& engines, int columns,
                                  const std::string& heading) {
    // The last column stays free: a line that fills it makes some terminals wrap.
    const int room = columns - 1;
    std::string line = CutToColumns(heading, room);
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        if (!engines[engine].shown) {
            continue;
        }
        const std::string segment = (line.empty() ? "" : " | ") + Segment(engine, engines[engine]);
        if (ColumnsOf(line) + ColumnsOf(segment) > room) {
            break;
        }
        line += segment;
    }
    return line;
}

std::string CProgressLine::KeywordHeading(const std::string& keyword, std::size_t number,
                                          std::size_t count) {
    return keyword + " " + std::to_string(number) + "/" + std::to_string(count);
}

void CProgressLine::SetHeading(std::string heading) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (heading != m_strHeading) {
        m_strHeading = std::move(heading);
        m_bPending = true;
    }
}

void CProgressLine::Update(const EngineProgressTable& engines) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (engines != m_latest) {
        m_latest = engines;
        m_bPending = true;
    }
    DrawIfDueLocked();
}

void CProgressLine::DrawIfDue() {
    std::lock_guard<std::mutex> lock(m_mutex);
    DrawIfDueLocked();
}

void CProgressLine::Erase() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bDrawn) {
        return;
    }
    WriteAll(std::string(kLineStart) + kClearToEnd);
    m_bDrawn = false;
    m_bPending = true;  // to be put back
}

void CProgressLine::DrawIfDueLocked() {
    if (m_bPending && (!m_bEverDrawn || m_fnClock() - m_lastDrawing >= kProgressRedrawInterval)) {
        DrawLocked();
    }
}

void CProgressLine::DrawLocked() {
    // Built by appending: GCC 12 misjudges "..." + std::string at -O3 (-Wrestrict).
    std::string drawing = kLineStart;
    drawing += Render(m_latest, Columns(), m_strHeading);
    drawing += kClearToEnd;
    WriteAll(drawing);
    m_bDrawn = true;
    m_bEverDrawn = true;
    m_bPending = false;
    m_lastDrawing = m_fnClock();
}

int CProgressLine::Columns() const {
    if (m_nColumns > 0) {
        return m_nColumns;
    }
    winsize size{};
    if (::ioctl(m_hFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kColumnsWhenUnknown;
}

void CProgressLine::WriteAll(const std::string& bytes) const {
    // A terminal that cannot take the line must not stop the run: what is left is dropped.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(m_hFd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return;
        }
        written += static_cast<std::size_t>(step);
    }
}

}  // namespace quillmoth
