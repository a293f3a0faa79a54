// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include <cstring>
#include <string>

#include "brasswick.h"
#include "testing/qt/application.h"

using namespace testing_support;

namespace {

NOTIFYICONDATAW Marked() {
    NOTIFYICONDATAW icon;
    // Nonzero bytes in the text fields make a missing terminator or unfilled rest visible to
    // ZeroFrom.
    std::memset(&icon, 0xAB, sizeof icon);
    icon.hWnd = reinterpret_cast<HWND>(0x1234);
    icon.uID = 77;
    return icon;
}

std::u16string Field(const char16_t* field, std::size_t capacity) {
    return std::u16string(field, std::char_traits<char16_t>::length(field)).substr(0, capacity);
}

// Looks at the units behind the text, which CopyCut must overwrite with zeros up to the end of the
// field.
bool ZeroFrom(const char16_t* field, std::size_t from, std::size_t capacity) {
    for (std::size_t i = from; i < capacity; ++i) {
        if (field[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(ShowBalloonTip, FillsTheBalloonFieldsAndCutsLongTexts) {
    TestApplication();
    const std::u16string longText(300, u'长');
    const std::u16string longTitle(100, u't');
    // The last unit of a field is kept for the terminator, which leaves 255 units for the text and
    // 63 for the title.
    const std::u16string fitText = longText.substr(0, 255);
    const std::u16string fitTitle = longTitle.substr(0, 63);
    struct Row {
        const char* name;
        const char16_t* text;
        const char16_t* title;
        std::u16string wantText;
        std::u16string wantTitle;
    };
    const Row rows[] = {
        {"plain", u"下载完成", u"Quillmoth", u"下载完成", u"Quillmoth"},
        {"null text and title", nullptr, nullptr, u"", u""},
        {"cut to the fields", longText.c_str(), longTitle.c_str(), fitText, fitTitle},
        {"exactly fitting", fitText.c_str(), fitTitle.c_str(), fitText, fitTitle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NOTIFYICONDATAW icon = Marked();
        const std::int32_t result = ShowBalloonTip(&icon, row.text, row.title, 3000, NIIF_WARNING);
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            EXPECT_EQ(result, 0);  // no notification area here
        }
        EXPECT_EQ(icon.cbSize, 956u);
        EXPECT_EQ(icon.uFlags, NIF_INFO);
        EXPECT_EQ(icon.uTimeout, 3000u);
        EXPECT_EQ(icon.dwInfoFlags, NIIF_WARNING);
        EXPECT_EQ(icon.hWnd, reinterpret_cast<HWND>(0x1234));
        EXPECT_EQ(icon.uID, 77u);
        EXPECT_EQ(Field(icon.szInfo, NOTIFY_INFO_UNITS), row.wantText);
        EXPECT_EQ(Field(icon.szInfoTitle, NOTIFY_INFO_TITLE_UNITS), row.wantTitle);
        EXPECT_TRUE(ZeroFrom(icon.szInfo, row.wantText.size(), NOTIFY_INFO_UNITS));
        EXPECT_TRUE(ZeroFrom(icon.szInfoTitle, row.wantTitle.size(), NOTIFY_INFO_TITLE_UNITS));
    }
    EXPECT_EQ(ShowBalloonTip(nullptr, u"x", u"y", 1, 1), 0);
}

}  // namespace
