// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/waits/host_delay_gate.h"

#include <algorithm>

namespace quillmoth {

CHostDelayGate::CHostDelayGate(std::chrono::milliseconds delay, IRunClock& clock)
    : m_nDelay(delay), m_clsClock(clock) {}

bool CHostDelayGate::WaitTurn(const std::string& host, const StopTest& stopped) {
    if (m_nDelay <= std::chrono::milliseconds(0)) {
        return !stopped();
    }
    IRunClock::TimePoint turn;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const IRunClock::TimePoint now = m_clsClock.Now();
        if (m_mapNextTurn.size() >= kHostsBeforeCleaning) {
            std::erase_if(m_mapNextTurn, [now](const auto& entry) { return entry.second <= now; });
        }
        // The turn is taken under the lock, so that two workers never get the same one.
        const auto next = m_mapNextTurn.try_emplace(host, now).first;
        turn = std::max(now, next->second);
        next->second = turn + m_nDelay;
    }
    return m_clsClock.WaitUntil(turn, stopped);
}

}  // namespace quillmoth
