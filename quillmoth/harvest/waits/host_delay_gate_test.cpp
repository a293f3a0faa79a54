// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/waits/host_delay_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_run_clock.h"

using namespace quillmoth;

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using TimePoint = quillmoth::IRunClock::TimePoint;

// The host a worker is asking for, so that the clock can file each wait under it.
thread_local std::string tHost;

// The fake clock, filing each wait's deadline under the host asked for.
class CHostFilingClock final : public quillmoth::IRunClock {
  public:
    TimePoint Now() override { return m_clock.Now(); }
    std::chrono::system_clock::time_point CalendarNow() override { return m_clock.CalendarNow(); }
    bool WaitUntil(TimePoint deadline, const quillmoth::StopTest& stopped) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_turns[tHost].push_back(deadline);
        }
        return m_clock.WaitUntil(deadline, stopped);
    }
    std::map<std::string, std::vector<TimePoint>> Turns() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_turns;
    }

  private:
    CFakeRunClock m_clock;
    std::mutex m_mutex;
    std::map<std::string, std::vector<TimePoint>> m_turns;
};

TEST(HostDelayGate, FourWorkersKeepTheDelayPerHost) {
    CHostFilingClock clock;
    quillmoth::CHostDelayGate gate(250ms, clock);
    constexpr int kTurns = 200;
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&gate, worker] {
            for (int turn = 0; turn < kTurns; ++turn) {
                tHost = (turn + worker) % 3 == 0 ? "b.example" : "a.example";
                EXPECT_TRUE(gate.WaitTurn(tHost, [] { return false; }));
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const auto turns = clock.Turns();
    ASSERT_EQ(turns.size(), 2u);
    std::size_t all = 0;
    for (auto [host, times] : turns) {
        SCOPED_TRACE(host);
        std::sort(times.begin(), times.end());
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], 250ms) << i;
        }
        all += times.size();
    }
    EXPECT_EQ(all, 4u * kTurns);
}

TEST(HostDelayGate, HostsDoNotWaitForEachOther) {
    CFakeRunClock clock;
    quillmoth::CHostDelayGate gate(1s, clock);
    const auto never = [] { return false; };
    EXPECT_TRUE(gate.WaitTurn("a", never));
    EXPECT_TRUE(gate.WaitTurn("b", never));
    EXPECT_TRUE(gate.WaitTurn("c", never));
    EXPECT_TRUE(gate.WaitTurn("a", never));
    EXPECT_TRUE(gate.WaitTurn("b", never));
    // a, b and c go at once; the second a waits its second; b's turn has come by then.
    EXPECT_EQ(clock.Waits(), (std::vector<std::chrono::milliseconds>{0s, 0s, 0s, 1s, 0s}));
}

TEST(HostDelayGate, NoDelayNoWait) {
    CFakeRunClock clock;
    quillmoth::CHostDelayGate gate(0ms, clock);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(gate.WaitTurn("a", [] { return false; }));
    }
    EXPECT_TRUE(clock.Waits().empty());
    EXPECT_FALSE(gate.WaitTurn("a", [] { return true; }));
}

TEST(HostDelayGate, AStopEndsAWaitOnTheSystemClock) {
    // An hour between requests: the second would wait that long, but a stop from another
    // thread ends it (ctest's limit would catch a wait that does not end).
    quillmoth::CHostDelayGate gate(std::chrono::hours(1), quillmoth::SystemRunClock());
    std::atomic<bool> stop{false};
    const auto stopped = [&] { return stop.load(); };
    ASSERT_TRUE(gate.WaitTurn("slow.example", stopped));
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.store(true);
    });
    EXPECT_FALSE(gate.WaitTurn("slow.example", stopped));
    stopper.join();
}

TEST(HostDelayGate, ManyHostsAreForgottenOnceTheirTurnsPass) {
    CFakeRunClock clock;
    quillmoth::CHostDelayGate gate(10ms, clock);
    const auto never = [] { return false; };
    for (int host = 0; host < 10000; ++host) {
        ASSERT_TRUE(gate.WaitTurn(std::string("h").append(std::to_string(host)), never));
        if (host % 100 == 0) {
            ASSERT_TRUE(clock.WaitUntil(clock.Now() + 20ms, never));  // time passes
        }
    }
    // A host asked for just before is still remembered after the cleaning.
    ASSERT_TRUE(gate.WaitTurn("h9999", never));
    EXPECT_EQ(clock.Waits().back(), 10ms);
}

}  // namespace
