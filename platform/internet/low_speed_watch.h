// SPDX-License-Identifier: MIT
#pragma once
// The low-speed limit of a transfer (InternetLimits): fails one that receives, on average, less
// than so many bytes a second over the last window of time. libcurl's own check averages over a
// few seconds only and restarts after a pause, so the client keeps its own: samples of the bytes
// received against a clock that runs only while the transfer is being waited for.

#include <chrono>
#include <cstdint>
#include <deque>

namespace platform::internet_detail {

class CLowSpeedWatch {
  public:
    using Duration = std::chrono::steady_clock::duration;

    // Starts the watch: `bytesPerSecond` over `windowSeconds`, nothing received at `start`.
    void Start(long bytesPerSecond, long windowSeconds, Duration start = Duration::zero());

    // Whether the transfer is too slow at `at` (on the watch's clock, never going back), with
    // `received` bytes received by then. A sample is taken at most every half second.
    [[nodiscard]] bool TooSlow(Duration at, std::uint64_t received);

  private:
    struct Sample {
        Duration at;
        std::uint64_t bytes;
    };
    std::deque<Sample> m_clsSamples;
    long m_nBytesPerSecond = 1024;
    long m_nWindowSeconds = 30;
};

}  // namespace platform::internet_detail
