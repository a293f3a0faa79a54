// SPDX-License-Identifier: MIT
#include "quillmoth/ui/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "testing/qt/widget_answers.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

// Checks the unit conversion against figures worked out separately in floating point from the same
// font's metrics. No pixel size is written down, so the conversion tests don't depend on which
// font the machine resolves. TestApplication comes first in each test because Qt's font classes
// need an application object.
TEST(CDialogUnits, BaseUnitsComeFromTheFont) {
    TestApplication();
    const QFont font = DialogFont();
    const CDialogUnits units(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(units.BaseHeight(), metrics.height());
    const double average = metrics.horizontalAdvance(QStringLiteral(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           52.0;
    // Rounding to a whole pixel may move the average by up to half; 1e-9 allows for floating-point
    // error.
    EXPECT_NEAR(units.BaseWidth(), average, 0.5 + 1e-9);
    EXPECT_EQ(units.X(4), units.BaseWidth());
    EXPECT_EQ(units.Y(8), units.BaseHeight());
}

TEST(CDialogUnits, ConvertsWithRounding) {
    TestApplication();
    const CDialogUnits units(DialogFont());
    const int w = units.BaseWidth();
    const int h = units.BaseHeight();
    struct Row {
        const char* name;
        int units;
    };
    // The negative row reaches the branch of MulDiv that subtracts half.
    const Row rows[] = {{"zero", 0},  {"one", 1},    {"two", 2},      {"three", 3},
                        {"odd", 233}, {"wide", 310}, {"negative", -7}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Round half away from zero, as MulDiv does.
        const auto round = [](double value) {
            return static_cast<int>(value >= 0 ? value + 0.5 : value - 0.5);
        };
        EXPECT_EQ(units.X(row.units), round(row.units * w / 4.0));
        EXPECT_EQ(units.Y(row.units), round(row.units * h / 8.0));
    }
    EXPECT_EQ(units.Rect(15, 123, 213, 102),
              QRect(units.X(15), units.Y(123), units.X(213), units.Y(102)));
}

TEST(DialogFont, IsANinePointFaceWithChinese) {
    TestApplication();
    const QFont font = DialogFont();
    EXPECT_EQ(font.pointSize(), 9);
    // Needs a font with Chinese glyphs on the machine that runs the test.
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(u'树')));
}

}  // namespace
