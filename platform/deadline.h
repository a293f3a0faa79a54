// SPDX-License-Identifier: MIT
#pragma once
// Time limits in the manner of WaitForSingleObject: milliseconds, INFINITE (all bits set) for
// no limit. A CDeadline measures from its construction on the monotonic clock, so changes of the
// wall clock neither shorten nor stretch a wait.

#include <chrono>
#include <cstdint>

#include "platform/win_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;

class CDeadline {
  public:
    explicit CDeadline(DWORD limitMs)
        : m_bInfinite(limitMs == INFINITE),
          m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs)) {}

    bool IsInfinite() const { return m_bInfinite; }
    bool HasPassed() const { return !m_bInfinite && std::chrono::steady_clock::now() >= m_end; }

    // Milliseconds left, rounded up, as poll() takes them: -1 without limit, 0 once passed.
    int PollTimeout() const {
        if (m_bInfinite) {
            return -1;
        }
        const auto left = m_end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return 0;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
    }

    // The smaller of `capMs` and what is left.
    int PollTimeoutAtMost(int capMs) const {
        const int left = PollTimeout();
        return left < 0 || left > capMs ? capMs : left;
    }

  private:
    bool m_bInfinite;
    std::chrono::steady_clock::time_point m_end;
};
