// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/engine_activity.h"

namespace quillmoth {

// Keeps the downloads under way by number, each with its link and start time, and reports the one
// running longest. Callers pass in the time, and a mutex guards the map. Beginning a number again
// replaces its entry and restarts its clock.
void CEngineActivity::BeginPicture(std::int32_t number, const CStringW& link,
                                   Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mapDownloads[number] = {link, now};
}

void CEngineActivity::EndPicture(std::int32_t number) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mapDownloads.erase(number);
}

std::optional<SlowPicture> CEngineActivity::Slowest(std::chrono::milliseconds least,
                                                    Clock::time_point now) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const Download* oldest = nullptr;
    for (const auto& [number, download] : m_mapDownloads) {
        if (oldest == nullptr || download.since < oldest->since) {
            oldest = &download;
        }
    }
    if (oldest == nullptr) {
        return std::nullopt;
    }
    // Still under the lock, since oldest points into the map. Fractions of a millisecond are
    // dropped, and an elapsed time equal to least is reported.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - oldest->since);
    if (elapsed < least) {
        return std::nullopt;
    }
    return SlowPicture{oldest->link, elapsed};
}

void CEngineActivity::Reset() {
    Set(EngineActivity::kSearching);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mapDownloads.clear();
}

}  // namespace quillmoth
