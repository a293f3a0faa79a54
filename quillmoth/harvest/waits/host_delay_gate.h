// SPDX-License-Identifier: MIT
#pragma once
// The run's politeness towards picture hosts (--host-delay MS): at least the delay between the
// starts of two requests to one host, whichever workers make them. Turns are handed out in
// the order they are asked for, each waiting on the run's clock, where a stop ends the wait.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "quillmoth/harvest/waits/run_clock.h"

namespace quillmoth {

class CHostDelayGate {
  public:
    // `clock` outlives the gate.
    CHostDelayGate(std::chrono::milliseconds delay, IRunClock& clock);

    // Waits for the turn of a request to `host` (link_identity.h's LinkHost): at least the
    // delay after the turn given before it for the same host. True when the request may go now;
    // false when `stopped` ended the wait (the turn is then lost, not the host's pace). With a
    // delay of 0 nothing waits: false only when already stopped. Any thread.
    [[nodiscard]] bool WaitTurn(const std::string& host, const StopTest& stopped);

  private:
    // Hosts whose next turn has passed are forgotten once this many are known.
    static constexpr std::size_t kHostsBeforeCleaning = 4096;

    const std::chrono::milliseconds m_nDelay;
    IRunClock& m_clsClock;
    std::mutex m_mutex;
    std::unordered_map<std::string, IRunClock::TimePoint> m_mapNextTurn;
};

}  // namespace quillmoth
