// SPDX-License-Identifier: MIT
#include <atomic>

#include "platform/internet/internet.h"

namespace platform {

namespace {

const InternetLimits kDefaultLimits;
std::atomic<long> g_connectTimeoutMs{kDefaultLimits.connectTimeoutMs};
std::atomic<long> g_stallSeconds{kDefaultLimits.stallSeconds};
std::atomic<long> g_lowSpeedBytes{kDefaultLimits.lowSpeedBytesPerSecond};
std::atomic<long> g_lowSpeedSeconds{kDefaultLimits.lowSpeedSeconds};

}  // namespace

InternetLimits GetInternetLimits() {
    InternetLimits limits;
    limits.connectTimeoutMs = g_connectTimeoutMs.load();
    limits.stallSeconds = g_stallSeconds.load();
    limits.lowSpeedBytesPerSecond = g_lowSpeedBytes.load();
    limits.lowSpeedSeconds = g_lowSpeedSeconds.load();
    return limits;
}

void SetInternetLimits(const InternetLimits& limits) {
    const auto positive = [](long value, long fallback) { return value > 0 ? value : fallback; };
    g_connectTimeoutMs.store(positive(limits.connectTimeoutMs, kDefaultLimits.connectTimeoutMs));
    g_stallSeconds.store(positive(limits.stallSeconds, kDefaultLimits.stallSeconds));
    g_lowSpeedBytes.store(
        positive(limits.lowSpeedBytesPerSecond, kDefaultLimits.lowSpeedBytesPerSecond));
    g_lowSpeedSeconds.store(positive(limits.lowSpeedSeconds, kDefaultLimits.lowSpeedSeconds));
}

}  // namespace platform
