// SPDX-License-Identifier: MIT
#pragma once
// When a picture that failed is asked for again (--retries N), and how long the run waits
// first: failures that pass (a time-out, a connection reset or cut short, HTTP 429 and 5xx) are
// retried after 1 s, 2 s, 4 s, ... at most 30 s, or after the server's Retry-After, at most
// 60 s. Every other failure is final.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win_types.h"
#include "quillmoth/harvest/waits/run_clock.h"

namespace quillmoth {

inline constexpr std::chrono::seconds kLongestBackOff{30};
inline constexpr std::chrono::seconds kLongestRetryAfter{60};

// Whether a failure may pass: `error` is the transfer's code (platform/win_error.h; 0 when the
// transfer itself went through), `httpStatus` the final HTTP status (0 when none came). An
// abandoned transfer is never retried.
[[nodiscard]] bool IsRetryableFailure(DWORD error, long httpStatus);

// The wait that a Retry-After value asks for, read as seconds (digits only) or as an HTTP date
// (IMF-fixdate, the obsolete RFC 850 and asctime forms; relative to `now`, a date passed is 0),
// blanks around it ignored; none when it reads as neither. Not capped.
[[nodiscard]] std::optional<std::chrono::seconds> ParseRetryAfter(
    std::string_view value, std::chrono::system_clock::time_point now);

// The wait before retry `retry` (1 for the first): Retry-After's when given and readable, at
// most kLongestRetryAfter; otherwise 2^(retry - 1) seconds, at most kLongestBackOff.
[[nodiscard]] std::chrono::milliseconds RetryDelay(int retry,
                                                   std::optional<std::string_view> retryAfter,
                                                   std::chrono::system_clock::time_point now);

// What one attempt came to.
struct AttemptOutcome {
    bool succeeded = false;
    DWORD error = 0;
    long httpStatus = 0;
    std::optional<std::string> retryAfter;  // the answer's Retry-After, when it had one
};

struct RetriedOutcome {
    AttemptOutcome last;
    int attempts = 0;
    bool stopped = false;  // a stop ended a wait before a retry
};

// Makes `attempt` once, and again after each retryable failure, `retries` more times at most,
// waiting RetryDelay on `clock` before each retry, shortened to `waitPercent` percent of it (1
// to 100; RetryWaitsPercent() of harvest_settings.h for a run). A stop during a wait ends it
// with the last failure. Runs on the caller's thread.
[[nodiscard]] RetriedOutcome AttemptWithRetries(int retries,
                                                const std::function<AttemptOutcome()>& attempt,
                                                IRunClock& clock, const StopTest& stopped,
                                                int waitPercent = 100);

}  // namespace quillmoth
