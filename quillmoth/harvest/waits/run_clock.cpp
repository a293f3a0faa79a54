// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/waits/run_clock.h"

#include <algorithm>
#include <thread>

namespace quillmoth {
namespace {

class CSystemRunClock final : public IRunClock {
  public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point CalendarNow() override {
        return std::chrono::system_clock::now();
    }
    bool WaitUntil(TimePoint deadline, const StopTest& stopped) override {
        while (!stopped()) {
            const TimePoint now = Now();
            if (now >= deadline) {
                return true;
            }
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(deadline - now, kStopTestInterval));
        }
        return false;
    }
};

}  // namespace

IRunClock& SystemRunClock() {
    static CSystemRunClock clock;
    return clock;
}

}  // namespace quillmoth
