// SPDX-License-Identifier: MIT
#pragma once
// What one engine's crawl is doing at this moment, for the front ends that show it: asking for
// a result page, downloading its pictures, or waiting after the engine refused a request; and
// which of its pictures are being downloaded, since when.
//
// Threads: the engine's worker (or its download threads) write; any thread reads. Each call is
// safe against every other.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "platform/cstring.h"

namespace quillmoth {

enum class EngineActivity : std::uint8_t {
    kSearching,            // asking for a result page
    kDownloading,          // downloading the pictures of a page
    kWaitingAfterRefusal,  // waiting before asking a refusing engine again
};

// A picture that has been downloading for a while.
struct SlowPicture {
    CStringW link;
    std::chrono::milliseconds elapsed{0};
};

class CEngineActivity {
  public:
    using Clock = std::chrono::steady_clock;

    void Set(EngineActivity activity) { m_nActivity.store(activity, std::memory_order_relaxed); }
    [[nodiscard]] EngineActivity Get() const { return m_nActivity.load(std::memory_order_relaxed); }

    // Picture `number` (the run's picture number of the engine) starts or ends downloading.
    void BeginPicture(std::int32_t number, const CStringW& link,
                      Clock::time_point now = Clock::now());
    void EndPicture(std::int32_t number);

    // The picture downloading the longest, when it has been at it for at least `least` by
    // `now`; none otherwise.
    [[nodiscard]] std::optional<SlowPicture> Slowest(std::chrono::milliseconds least,
                                                     Clock::time_point now = Clock::now()) const;

    // Searching, with no picture downloading: as a run starts.
    void Reset();

  private:
    struct Download {
        CStringW link;
        Clock::time_point since;
    };

    std::atomic<EngineActivity> m_nActivity{EngineActivity::kSearching};
    mutable std::mutex m_mutex;  // m_mapDownloads
    std::map<std::int32_t, Download> m_mapDownloads;
};

// How long a picture downloads before the front ends show it with its link.
inline constexpr std::chrono::milliseconds kSlowPictureAfter{5000};

}  // namespace quillmoth
