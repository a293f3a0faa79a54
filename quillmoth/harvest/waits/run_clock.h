// SPDX-License-Identifier: MIT
#pragma once
// The clock by which a run waits (between retries, between requests to one host), and the
// waits themselves, which a stop ends early. Tests put a clock of their own in its place.

#include <chrono>
#include <functional>

namespace quillmoth {

// True once the run is being stopped: a wait then ends at once.
using StopTest = std::function<bool()>;

class IRunClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~IRunClock() = default;
    // The time waits are measured in.
    [[nodiscard]] virtual TimePoint Now() = 0;
    // The calendar time, for dates that servers send (Retry-After).
    [[nodiscard]] virtual std::chrono::system_clock::time_point CalendarNow() = 0;
    // Waits until `deadline`. True when it came; false as soon as `stopped` reads true, which
    // is tested before waiting and at least every kStopTestInterval while waiting.
    [[nodiscard]] virtual bool WaitUntil(TimePoint deadline, const StopTest& stopped) = 0;
};

inline constexpr std::chrono::milliseconds kStopTestInterval{50};

// The system's clocks; one object for the whole program, safe on every thread.
[[nodiscard]] IRunClock& SystemRunClock();

}  // namespace quillmoth
