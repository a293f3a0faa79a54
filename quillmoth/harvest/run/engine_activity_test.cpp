// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/run/engine_activity.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quillmoth;
using namespace std::chrono_literals;

namespace {

TEST(EngineActivity, TellsTheOldestPictureOnlyOnceItIsSlow) {
    CEngineActivity activity;
    const auto start = CEngineActivity::Clock::time_point() + 1h;
    EXPECT_FALSE(activity.Slowest(5s, start + 1min));  // nothing downloading
    activity.BeginPicture(7, u"http://a/7.jpg", start);
    activity.BeginPicture(8, u"http://a/8.jpg", start + 2s);
    EXPECT_FALSE(activity.Slowest(5s, start + 4999ms));
    std::optional<SlowPicture> slow = activity.Slowest(5s, start + 6s);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->link, CStringW(u"http://a/7.jpg"));
    EXPECT_EQ(slow->elapsed, 6s);
    // Once the oldest is done, the next oldest counts from its own start.
    activity.EndPicture(7);
    EXPECT_FALSE(activity.Slowest(5s, start + 6s));
    slow = activity.Slowest(5s, start + 9s);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->link, CStringW(u"http://a/8.jpg"));
    EXPECT_EQ(slow->elapsed, 7s);
    activity.EndPicture(99);  // a picture never begun changes nothing
    EXPECT_TRUE(activity.Slowest(5s, start + 9s));
    activity.Set(EngineActivity::kWaitingAfterRefusal);
    activity.Reset();
    EXPECT_EQ(activity.Get(), EngineActivity::kSearching);
    EXPECT_FALSE(activity.Slowest(0s, start + 1h));
}

TEST(EngineActivity, TakesPicturesFromManyThreadsWhileAnotherReads) {
    CEngineActivity activity;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            (void)activity.Slowest(0ms);
            (void)activity.Get();
        }
    });
    std::vector<std::thread> downloads;
    for (int thread = 0; thread < 4; ++thread) {
        downloads.emplace_back([&activity, thread] {
            for (int picture = 0; picture < 500; ++picture) {
                const std::int32_t number = thread * 1000 + picture;
                activity.BeginPicture(number, u"http://a/b.jpg");
                activity.Set(EngineActivity::kDownloading);
                activity.EndPicture(number);
            }
        });
    }
    for (std::thread& download : downloads) {
        download.join();
    }
    done = true;
    reader.join();
    EXPECT_FALSE(activity.Slowest(0ms));
    EXPECT_EQ(activity.Get(), EngineActivity::kDownloading);
}

}  // namespace
