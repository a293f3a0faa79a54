// SPDX-License-Identifier: MIT
#include "platform/internet/low_speed_watch.h"

namespace platform::internet_detail {

namespace {

// Judges average speed over a sliding window: Start seeds one sample of zero bytes, and TooSlow
// adds samples, drops outdated ones and measures from the oldest left.
constexpr auto SAMPLE_STEP = std::chrono::milliseconds(500);

}  // namespace

void CLowSpeedWatch::Start(long bytesPerSecond, long windowSeconds, Duration start) {
    m_nBytesPerSecond = bytesPerSecond;
    m_nWindowSeconds = windowSeconds;
    m_clsSamples.clear();
    m_clsSamples.push_back({start, 0});
}

bool CLowSpeedWatch::TooSlow(Duration at, std::uint64_t received) {
    // Needs an earlier Start, since back() on an empty deque is undefined.
    if (at - m_clsSamples.back().at >= SAMPLE_STEP) {
        m_clsSamples.push_back({at, received});
    }
    const Duration window = std::chrono::seconds(m_nWindowSeconds);
    // The newest sample that is at least one window old stands first.
    while (m_clsSamples.size() >= 2 && at - m_clsSamples[1].at >= window) {
        m_clsSamples.pop_front();
    }
    const Sample& oldest = m_clsSamples.front();
    const Duration span = at - oldest.at;
    // No verdict before one full window has passed.
    if (span < window) {
        return false;
    }
    const auto spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    // Multiplying avoids a rounding division: at 1024 bytes a second over 30000 ms, 30719 bytes
    // are too slow and 30720 pass.
    return (received - oldest.bytes) * 1000 <
           static_cast<std::uint64_t>(m_nBytesPerSecond) * static_cast<std::uint64_t>(spanMs);
}

}  // namespace platform::internet_detail
