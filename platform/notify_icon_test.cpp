// SPDX-License-Identifier: MIT
#include "platform/notify_icon.h"

#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include "testing/qt/application.h"

using namespace testing_support;

namespace {

// Checks the answers of Shell_NotifyIconW, with and without a notification area on the desktop.
// Each test fills a record under its own identifier and sends it through the messages; the owner
// window stays null.
NOTIFYICONDATAW Record(UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.uID = id;
    data.uFlags = NIF_INFO;
    data.uTimeout = 100;
    std::copy_n(u"正文", 3, data.szInfo);
    std::copy_n(u"标题", 3, data.szInfoTitle);
    return data;
}

TEST(Shell_NotifyIconW, RefusesANullRecordAndUnknownMessages) {
    TestApplication();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
    NOTIFYICONDATAW data = Record(7);
    // 9 is none of the three NIM_ codes.
    EXPECT_FALSE(Shell_NotifyIconW(9, &data));
}

TEST(Shell_NotifyIconW, FollowsTheTraysAvailability) {
    TestApplication();
    NOTIFYICONDATAW data = Record(8);
    // The desktop decides which half of the test runs.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // No notification area (offscreen, a bare X server): every call says so.
        EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
        return;
    }
    // The order matters: each answer depends on whether the calls before it left the icon in
    // place. The last delete leaves none behind.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));  // not added yet
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));  // already there
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

}  // namespace
