// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/waits/retry_policy.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/win_error.h"
#include "quillmoth/harvest/common/plain_text.h"

namespace quillmoth {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// A number of exactly `count` digits (count 0: one or more) from the front of *text.
bool TakeNumber(std::string_view* text, std::size_t count, int* value) {
    std::size_t length = 0;
    while (length < text->size() && (*text)[length] >= '0' && (*text)[length] <= '9') {
        ++length;
    }
    if (length == 0 || (count != 0 && length != count) || length > 4) {
        return false;
    }
    std::from_chars(text->data(), text->data() + length, *value);
    text->remove_prefix(length);
    return true;
}

bool Take(std::string_view* text, std::string_view expected) {
    if (!text->starts_with(expected)) {
        return false;
    }
    text->remove_prefix(expected.size());
    return true;
}

// "Jan" to "Dec" as 1 to 12; 0 for anything else.
int TakeMonth(std::string_view* text) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t month = 0; month < kMonths.size(); ++month) {
        if (Take(text, kMonths[month])) {
            return static_cast<int>(month) + 1;
        }
    }
    return 0;
}

bool TakeTime(std::string_view* text, int* hour, int* minute, int* second) {
    return TakeNumber(text, 2, hour) && Take(text, ":") && TakeNumber(text, 2, minute) &&
           Take(text, ":") && TakeNumber(text, 2, second);
}

// How a date names its day.
enum class DayName {
    kShort,  // "Sun"
    kLong,   // "Sunday"
};

// The day names are read but not checked against the date: a date with a wrong one still says
// when.

bool TakeDayName(std::string_view* text, DayName form) {
    static constexpr std::array<std::string_view, 7> kDays = {
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (const std::string_view day : kDays) {
        if (form == DayName::kLong ? Take(text, day) : Take(text, day.substr(0, 3))) {
            return true;
        }
    }
    return false;
}

// In whole seconds: the nanoseconds of system_clock end in the year 2262, and a server may
// name any year up to 9999.
std::optional<std::chrono::sys_seconds> ParseHttpDate(std::string_view text,
                                                      system_clock::time_point now) {
    int day = 0;
    int month = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string_view rest = text;
    if (TakeDayName(&rest, DayName::kShort) && Take(&rest, ", ")) {
        // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
        if (!TakeNumber(&rest, 2, &day) || !Take(&rest, " ") || (month = TakeMonth(&rest)) == 0 ||
            !Take(&rest, " ") || !TakeNumber(&rest, 4, &year) || !Take(&rest, " ") ||
            !TakeTime(&rest, &hour, &minute, &second) || rest != " GMT") {
            return std::nullopt;
        }
    } else if (rest = text; TakeDayName(&rest, DayName::kLong) && Take(&rest, ", ")) {
        // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year more than 50 years ahead
        // is of the century before.
        if (!TakeNumber(&rest, 2, &day) || !Take(&rest, "-") || (month = TakeMonth(&rest)) == 0 ||
            !Take(&rest, "-") || !TakeNumber(&rest, 2, &year) || !Take(&rest, " ") ||
            !TakeTime(&rest, &hour, &minute, &second) || rest != " GMT") {
            return std::nullopt;
        }
        const int thisYear = static_cast<int>(
            std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(now)).year());
        year += thisYear / 100 * 100;
        if (year > thisYear + 50) {
            year -= 100;
        }
    } else if (rest = text; TakeDayName(&rest, DayName::kShort) && Take(&rest, " ")) {
        // asctime: "Sun Nov  6 08:49:37 1994"
        if ((month = TakeMonth(&rest)) == 0 || !Take(&rest, " ")) {
            return std::nullopt;
        }
        (void)Take(&rest, " ");  // a one-digit day is padded with a blank
        if (!TakeNumber(&rest, 0, &day) || day > 31 || !Take(&rest, " ") ||
            !TakeTime(&rest, &hour, &minute, &second) || !Take(&rest, " ") ||
            !TakeNumber(&rest, 4, &year) || !rest.empty()) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           seconds(second);
}

}  // namespace

bool IsRetryableFailure(DWORD error, long httpStatus) {
    if (error == ERROR_INTERNET_OPERATION_CANCELLED) {
        return false;
    }
    if (httpStatus == 429 || (httpStatus >= 500 && httpStatus <= 599)) {
        return true;
    }
    return error == ERROR_INTERNET_TIMEOUT || error == ERROR_INTERNET_CONNECTION_RESET ||
           error == ERROR_INTERNET_CONNECTION_ABORTED || error == WSAECONNRESET;
}

std::optional<seconds> ParseRetryAfter(std::string_view value, system_clock::time_point now) {
    value = TrimBlanks(value);
    if (IsDecimalDigits(value)) {
        // A count too long to hold is as good as the longest wait.
        long long count = 0;
        const auto [end, failure] =
            std::from_chars(value.data(), value.data() + value.size(), count);
        return failure == std::errc() ? seconds(count) : seconds::max();
    }
    const std::optional<std::chrono::sys_seconds> date = ParseHttpDate(value, now);
    if (!date) {
        return std::nullopt;
    }
    // Dates have whole seconds, so the wait rounded up is the difference to `now`'s second.
    const std::chrono::sys_seconds second = std::chrono::floor<seconds>(now);
    return *date > second ? *date - second : seconds(0);
}

std::chrono::milliseconds RetryDelay(int retry, std::optional<std::string_view> retryAfter,
                                     system_clock::time_point now) {
    if (retryAfter) {
        if (const std::optional<seconds> asked = ParseRetryAfter(*retryAfter, now)) {
            return std::min<seconds>(*asked, kLongestRetryAfter);
        }
    }
    const int doublings = std::clamp(retry - 1, 0, 5);  // 2^5 s already passes the longest
    return std::min<seconds>(seconds(1LL << doublings), kLongestBackOff);
}

RetriedOutcome AttemptWithRetries(int retries, const std::function<AttemptOutcome()>& attempt,
                                  IRunClock& clock, const StopTest& stopped, int waitPercent) {
    RetriedOutcome outcome;
    while (true) {
        outcome.last = attempt();
        ++outcome.attempts;
        const int retry = outcome.attempts;  // the number the next one would have
        if (outcome.last.succeeded || retry > retries ||
            !IsRetryableFailure(outcome.last.error, outcome.last.httpStatus)) {
            return outcome;
        }
        const std::optional<std::string_view> retryAfter =
            outcome.last.retryAfter ? std::optional<std::string_view>(*outcome.last.retryAfter)
                                    : std::nullopt;
        const auto delay = RetryDelay(retry, retryAfter, clock.CalendarNow()) *
                           std::clamp(waitPercent, 1, 100) / 100;
        if (!clock.WaitUntil(clock.Now() + delay, stopped)) {
            outcome.stopped = true;
            return outcome;
        }
    }
}

}  // namespace quillmoth
