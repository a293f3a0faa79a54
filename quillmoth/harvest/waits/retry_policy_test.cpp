// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/waits/retry_policy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_error.h"
#include "testing/fake_run_clock.h"
#include "testing/tool_run.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

TEST(RetryPolicy, OnlyFailuresThatPassAreRetried) {
    struct Row {
        const char* name;
        DWORD error;
        long status;
        bool retried;
    };
    const Row rows[] = {
        {"time-out or too slow", ERROR_INTERNET_TIMEOUT, 0, true},
        {"connection reset", ERROR_INTERNET_CONNECTION_RESET, 0, true},
        {"body cut short", ERROR_INTERNET_CONNECTION_ABORTED, 0, true},
        {"socket reset", WSAECONNRESET, 0, true},
        {"too many requests", ERROR_INVALID_DATA, 429, true},
        {"server error", ERROR_INVALID_DATA, 500, true},
        {"bad gateway", ERROR_INVALID_DATA, 502, true},
        {"unavailable", ERROR_INVALID_DATA, 503, true},
        {"last of the 5xx", ERROR_INVALID_DATA, 599, true},
        {"reset after a 503 came", ERROR_INTERNET_CONNECTION_RESET, 503, true},
        {"not found", ERROR_INVALID_DATA, 404, false},
        {"forbidden", ERROR_INVALID_DATA, 403, false},
        {"no such status class", ERROR_INVALID_DATA, 600, false},
        {"an error page or no picture", ERROR_INVALID_DATA, 200, false},
        {"too large", ERROR_FILE_TOO_LARGE, 200, false},
        {"name not resolved", ERROR_INTERNET_NAME_NOT_RESOLVED, 0, false},
        {"cannot connect", ERROR_INTERNET_CANNOT_CONNECT, 0, false},
        {"abandoned by a stop", ERROR_INTERNET_OPERATION_CANCELLED, 0, false},
        {"abandoned while a 503 came", ERROR_INTERNET_OPERATION_CANCELLED, 503, false},
        {"folder cannot be written", ERROR_ACCESS_DENIED, 200, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quillmoth::IsRetryableFailure(row.error, row.status), row.retried);
    }
}

TEST(RetryPolicy, BackOffDoublesUpToItsLimit) {
    const system_clock::time_point now = system_clock::now();
    const long long expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
    for (int retry = 1; retry <= 8; ++retry) {
        SCOPED_TRACE(retry);
        EXPECT_EQ(quillmoth::RetryDelay(retry, std::nullopt, now), seconds(expected[retry - 1]));
    }
    EXPECT_EQ(quillmoth::RetryDelay(1000000, std::nullopt, now), 30s);
    EXPECT_EQ(quillmoth::RetryDelay(0, std::nullopt, now), 1s);
}

// Python's reading of an HTTP date (email.utils, as its HTTP libraries use) as the oracle:
// seconds since 1970 in UTC (every date given is in GMT), or "none".
std::string PythonHttpDate(const std::string& date) {
    const ToolResult result = RunTool({"python3", "-c",
                                       "import sys, calendar, email.utils\n"
                                       "fields = email.utils.parsedate(sys.argv[1])\n"
                                       "print(calendar.timegm(fields) if fields else 'none')\n",
                                       date});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out.substr(0, result.out.find('\n'));
}

TEST(RetryPolicy, RetryAfterInSecondsOrAsADate) {
    // 1994-11-06 08:49:27 UTC, ten seconds before the dates of the rows.
    const system_clock::time_point now = system_clock::from_time_t(784111767);
    struct Row {
        const char* name;
        const char* value;
        long long delay;  // -1: not readable, the back-off applies
        bool dateForPython;
    };
    const Row rows[] = {
        {"seconds", "5", 5, false},
        {"zero seconds", "0", 0, false},
        {"blanks around", " \t7 ", 7, false},
        {"more than the limit", "120", 60, false},
        {"a count too long for any number", "99999999999999999999999", 60, false},
        {"negative", "-5", -1, false},
        {"fraction", "1.5", -1, false},
        {"empty", "", -1, false},
        {"words", "soon", -1, false},
        {"IMF-fixdate", "Sun, 06 Nov 1994 08:49:37 GMT", 10, true},
        {"RFC 850 date", "Sunday, 06-Nov-94 08:49:37 GMT", 10, true},
        {"asctime date", "Sun Nov  6 08:49:37 1994", 10, true},
        {"asctime date of a two-digit day", "Wed Nov 16 08:49:37 1994", 60, true},
        {"a date passed", "Sat, 05 Nov 1994 08:49:37 GMT", 0, true},
        {"a date far ahead", "Mon, 07 Nov 1994 08:49:37 GMT", 60, true},
        {"a wrong day name still dates", "Mon, 06 Nov 1994 08:49:37 GMT", 10, true},
        {"no such day", "Wed, 31 Nov 1994 08:49:37 GMT", -1, false},
        {"no such hour", "Sun, 06 Nov 1994 24:49:37 GMT", -1, false},
        {"another zone", "Sun, 06 Nov 1994 08:49:37 CET", -1, false},
        {"one-digit day in IMF-fixdate", "Sun, 6 Nov 1994 08:49:37 GMT", -1, false},
        {"no such month", "Sun, 06 Now 1994 08:49:37 GMT", -1, false},
        // Past the year 2262 the system clock's nanoseconds overflow; the wait is the cap.
        {"a date after 2262", "Fri, 31 Dec 9999 23:59:59 GMT", 60, false},
        {"an asctime date after 2262", "Sat Jan  1 00:00:00 2300", 60, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<seconds> asked = quillmoth::ParseRetryAfter(row.value, now);
        EXPECT_EQ(asked.has_value(), row.delay >= 0);
        if (row.dateForPython) {
            // Python reads the date as the same moment.
            const std::string python = PythonHttpDate(row.value);
            ASSERT_NE(python, "none");
            ASSERT_TRUE(asked.has_value());
            const long long moment = std::stoll(python);
            EXPECT_EQ(asked->count(), std::max(0LL, moment - 784111767));
        }
        EXPECT_EQ(quillmoth::RetryDelay(3, std::string_view(row.value), now),
                  row.delay >= 0 ? milliseconds(seconds(row.delay)) : milliseconds(4s));
    }
}

TEST(RetryPolicy, RFC850YearsBelongToTheNearestCentury) {
    // Seen from 2025, "30" is 2030 and "80" is 1980 (more than 50 years ahead otherwise).
    const system_clock::time_point now = std::chrono::sys_days(std::chrono::year(2025) / 1 / 1);
    EXPECT_EQ(quillmoth::ParseRetryAfter("Friday, 01-Jan-25 00:00:30 GMT", now), 30s);
    EXPECT_EQ(quillmoth::ParseRetryAfter("Tuesday, 01-Jan-80 00:00:00 GMT", now), 0s);
    EXPECT_GT(*quillmoth::ParseRetryAfter("Tuesday, 01-Jan-30 00:00:00 GMT", now),
              seconds(4LL * 365 * 24 * 3600));
}

quillmoth::AttemptOutcome Failure(DWORD error, long status, const char* retryAfter = nullptr) {
    quillmoth::AttemptOutcome outcome;
    outcome.error = error;
    outcome.httpStatus = status;
    if (retryAfter != nullptr) {
        outcome.retryAfter = retryAfter;
    }
    return outcome;
}

TEST(AttemptWithRetries, RetriesWhatPassesWithItsWaits) {
    const quillmoth::AttemptOutcome ok{true, 0, 200, std::nullopt};
    struct Row {
        const char* name;
        int retries;
        std::vector<quillmoth::AttemptOutcome> script;  // what each attempt comes to
        int attempts;
        bool succeeded;
        std::vector<milliseconds> waits;
    };
    const Row rows[] = {
        {"no retries asked for", 0, {Failure(ERROR_INTERNET_TIMEOUT, 0), ok}, 1, false, {}},
        {"success at once", 3, {ok}, 1, true, {}},
        {"time-out, then Retry-After, then success",
         3,
         {Failure(ERROR_INTERNET_TIMEOUT, 0), Failure(ERROR_INVALID_DATA, 503, "7"), ok},
         3,
         true,
         {1s, 7s}},
        {"a final failure is not retried", 3, {Failure(ERROR_INVALID_DATA, 404), ok}, 1, false, {}},
        {"the retries run out",
         2,
         {Failure(ERROR_INVALID_DATA, 500), Failure(ERROR_INVALID_DATA, 500),
          Failure(ERROR_INVALID_DATA, 500), ok},
         3,
         false,
         {1s, 2s}},
        {"a server that asks for too long",
         1,
         {Failure(ERROR_INVALID_DATA, 429, "3600"), ok},
         2,
         true,
         {60s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFakeRunClock clock;
        std::size_t next = 0;
        const quillmoth::RetriedOutcome outcome = quillmoth::AttemptWithRetries(
            row.retries, [&] { return row.script.at(next++); }, clock, [] { return false; });
        EXPECT_EQ(outcome.attempts, row.attempts);
        EXPECT_EQ(outcome.last.succeeded, row.succeeded);
        EXPECT_FALSE(outcome.stopped);
        EXPECT_EQ(clock.Waits(), row.waits);
    }
}

TEST(AttemptWithRetries, ShortenedWaitsKeepTheirProportions) {
    CFakeRunClock clock;
    std::size_t next = 0;
    const std::vector<quillmoth::AttemptOutcome> script = {
        Failure(ERROR_INTERNET_TIMEOUT, 0), Failure(ERROR_INVALID_DATA, 503),
        Failure(ERROR_INVALID_DATA, 429, "3600"), Failure(ERROR_INVALID_DATA, 502),
        Failure(ERROR_INVALID_DATA, 502)};
    const quillmoth::RetriedOutcome outcome = quillmoth::AttemptWithRetries(
        4, [&] { return script.at(next++); }, clock, [] { return false; }, 10);
    EXPECT_EQ(outcome.attempts, 5);
    EXPECT_FALSE(outcome.last.succeeded);
    // A tenth of 1 s, 2 s, the longest Retry-After (60 s) and 8 s.
    EXPECT_EQ(clock.Waits(), (std::vector<milliseconds>{100ms, 200ms, 6000ms, 800ms}));
}

TEST(AttemptWithRetries, AStopEndsTheWait) {
    CFakeRunClock clock;
    int attempts = 0;
    const quillmoth::RetriedOutcome outcome = quillmoth::AttemptWithRetries(
        5,
        [&] {
            ++attempts;
            return Failure(ERROR_INTERNET_TIMEOUT, 0);
        },
        clock, [&] { return attempts >= 2; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.attempts, 2);
    EXPECT_EQ(outcome.last.error, ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(clock.Waits(), std::vector<milliseconds>{1s});
}

TEST(AttemptWithRetries, TheSystemClocksWaitEndsAtAStop) {
    // A wait of 30 s on the real clock, ended by a stop from another thread: the call returns
    // (ctest's limit would catch a wait that does not end).
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.store(true);
    });
    const quillmoth::RetriedOutcome outcome = quillmoth::AttemptWithRetries(
        1, [] { return Failure(ERROR_INVALID_DATA, 503, "30"); }, quillmoth::SystemRunClock(),
        [&] { return stop.load(); });
    stopper.join();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.attempts, 1);
}

}  // namespace
