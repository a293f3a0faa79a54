// SPDX-License-Identifier: MIT
#pragma once
// Test support: a run clock whose time moves only when something waits on it, so that tests of
// waits take no time and never depend on how fast the machine is. A wait records its length and
// its deadline, then moves the clock to the deadline (never back). Any thread.

#include <chrono>
#include <mutex>
#include <vector>

#include "quillmoth/harvest/waits/run_clock.h"

namespace testing_support {

class CFakeRunClock final : public quillmoth::IRunClock {
  public:
    // The calendar time that Now()'s start stands for.
    explicit CFakeRunClock(std::chrono::system_clock::time_point calendarStart =
                               std::chrono::sys_days(std::chrono::year(2025) / 6 / 1))
        : m_calendarStart(calendarStart) {}

    TimePoint Now() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    std::chrono::system_clock::time_point CalendarNow() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calendarStart +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(m_now - TimePoint());
    }
    bool WaitUntil(TimePoint deadline, const quillmoth::StopTest& stopped) override {
        if (stopped()) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(deadline, m_now) - m_now));
        m_deadlines.push_back(deadline);
        m_now = std::max(m_now, deadline);
        return true;
    }

    // How long each wait was asked to last, from the clock's time when it began.
    std::vector<std::chrono::milliseconds> Waits() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waits;
    }
    std::vector<TimePoint> Deadlines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deadlines;
    }

  private:
    const std::chrono::system_clock::time_point m_calendarStart;
    std::mutex m_mutex;
    TimePoint m_now{};
    std::vector<std::chrono::milliseconds> m_waits;
    std::vector<TimePoint> m_deadlines;
};

}  // namespace testing_support
