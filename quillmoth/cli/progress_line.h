// SPDX-License-Identifier: MIT
#pragma once
// The status line of quillmoth-cli on a terminal: one line on standard error with the keyword and
// its place in the list (k/N), then every engine's pages, saved, failed and duplicate pictures,
// redrawn in place at most 10 times a second and erased before the summary or anything else is
// written to the same terminal. It never wraps: it is cut to the terminal's width.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

struct EngineProgress {
    bool shown = false;  // the engine takes part in the run
    std::int64_t pages = 0;
    std::int64_t saved = 0;
    std::int64_t failed = 0;
    std::int64_t duplicates = 0;

    bool operator==(const EngineProgress&) const = default;
};

using EngineProgressTable = std::array<EngineProgress, SEARCH_ENGINE_COUNT>;

inline constexpr std::chrono::milliseconds kProgressRedrawInterval{100};

class CProgressLine {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Draws on `fd`, which stays the caller's. `clock` gives the time the redraws are paced by
    // (the steady clock unless a test gives its own); `columns` the width to keep within, 0 to
    // ask the terminal at every drawing (80 when it does not say).
    explicit CProgressLine(int fd, Clock clock = {}, int columns = 0);

    // Whether a status line belongs on `fd`: it is a terminal, and TERM does not call it dumb.
    [[nodiscard]] static bool BelongsOn(int fd);

    // Takes the latest counts and draws them, unless the last drawing is less than
    // kProgressRedrawInterval old (DrawIfDue draws them then) or nothing changed. Any thread.
    void Update(const EngineProgressTable& engines);

    // Draws the counts that Update kept, once their time has come. Any thread; for a poll.
    void DrawIfDue();

    // Clears the line if one is drawn; the next due drawing puts it back. Any thread.
    void Erase();

    // What the line shows before the engines from its next drawing on (UTF-8, no control
    // characters), such as KeywordHeading gives. Any thread.
    void SetHeading(std::string heading);

    // The line's text for `engines` within `columns` (ASCII one column, every other character
    // two): "<heading> | 百度 3页 成功12 失败1 重复2 | 必应 ...", cut before the engine that no
    // longer fits; a heading wider than the line is cut to it.
    [[nodiscard]] static std::string Render(const EngineProgressTable& engines, int columns,
                                            const std::string& heading = {});

    // The heading of keyword `number` (from 1) of `count`: "猫 2/5" (the keyword UTF-8, its
    // control characters written out by the caller).
    [[nodiscard]] static std::string KeywordHeading(const std::string& keyword, std::size_t number,
                                                    std::size_t count);

  private:
    void DrawIfDueLocked();
    void DrawLocked();
    [[nodiscard]] int Columns() const;
    void WriteAll(const std::string& bytes) const;

    const int m_hFd;
    const Clock m_fnClock;
    const int m_nColumns;
    std::mutex m_mutex;
    EngineProgressTable m_latest{};
    std::string m_strHeading;
    bool m_bPending = false;  // m_latest differs from what is drawn
    bool m_bDrawn = false;    // a line stands on the terminal
    bool m_bEverDrawn = false;
    std::chrono::steady_clock::time_point m_lastDrawing{};
};

}  // namespace quillmoth
