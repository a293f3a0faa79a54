// SPDX-License-Identifier: MIT
#include "quillmoth/ui/log_view.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>

#include <functional>
#include <thread>
#include <vector>

#include "testing/qt/user_input.h"
#include "testing/qt/widget_answers.h"

using namespace testing_support;
using namespace quillmoth;

namespace {

// The caret stands at the end and the view is scrolled down to it (once layout has caught up).
bool ShowsLastLine(CLogView& view) {
    return WaitFor([&] {
        // A maximum above 0 means the text overflows the viewport; without this check a log short
        // enough to fit would pass with no scrolling at all.
        return view.verticalScrollBar()->maximum() > 0 && view.textCursor().atEnd() &&
               view.viewport()->rect().contains(view.cursorRect());
    });
}

TEST(CLogView, ShowsEachCrLfAsOneLineBreak) {
    TestApplication();
    CLogView view;
    view.resize(300, 120);
    view.show();
    struct Row {
        const char* name;
        QString fed;
        QString shown;
    };
    const Row rows[] = {
        {"one line", "百度图片下载线程开启...\r\n", "百度图片下载线程开启...\n"},
        {"two lines", "a\r\nb\r\n", "a\nb\n"},
        {"an empty line", "\r\n", "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view.ResetText(row.fed);
        // The reset is only queued here and applied once the event loop runs, so the text has to
        // be waited for.
        ASSERT_TRUE(WaitFor([&] { return view.toPlainText() == row.shown; }));
        // The final line break opens one more, empty block: "a\nb\n" has 2 breaks and 3 blocks.
        EXPECT_EQ(view.document()->blockCount(), row.shown.count('\n') + 1);
    }
    EXPECT_TRUE(view.isReadOnly());
}

TEST(CLogView, ResetReplacesAndAppendsAddAtTheEnd) {
    TestApplication();
    CLogView view;
    view.resize(300, 120);
    view.show();
    // These three calls run before the event loop does, so they merge into one pending text: the
    // reset overwrites "old", "second" joins what the reset left, and a single flush applies the
    // result as a reset.
    view.AppendText("old\r\n");
    view.ResetText("first\r\n");  // what was pending before the reset is gone too
    view.AppendText("second\r\n");
    ASSERT_TRUE(WaitFor([&] { return view.toPlainText() == "first\nsecond\n"; }));
    for (int line = 0; line < 200; ++line) {
        view.AppendText(QStringLiteral("line %1\r\n").arg(line));
    }
    ASSERT_TRUE(WaitFor([&] { return view.toPlainText().endsWith("line 199\n"); }));
    // "first" and "second", the 200 numbered lines, and the empty block after the last break.
    EXPECT_EQ(view.document()->blockCount(), 2 + 200 + 1);
    EXPECT_TRUE(ShowsLastLine(view))
        << view.verticalScrollBar()->value() << " of " << view.verticalScrollBar()->maximum();
    view.ResetText("next run\r\n");
    ASSERT_TRUE(WaitFor([&] { return view.toPlainText() == "next run\n"; }));
}

// Feeds `count` numbered lines from `first` and waits until the view shows the last of them.
void Feed(CLogView& view, int first, int count) {
    for (int line = first; line < first + count; ++line) {
        view.AppendText(QStringLiteral("line %1\r\n").arg(line));
    }
    // Appends are applied in order, so once the last line is there the earlier ones are too.
    const QString last = QStringLiteral("line %1\n").arg(first + count - 1);
    ASSERT_TRUE(WaitFor([&] { return view.toPlainText().endsWith(last); }));
}

// Takes one view through several ways of leaving the end. Each round scrolls up, feeds 100 lines
// that must not move the view, returns to the end and feeds 50 that must be followed. `next`
// carries the line numbers on, so the rounds start at 200, 350 and 500.
TEST(CLogView, StaysWhereTheUserScrolledAndFollowsAgainAtTheEnd) {
    TestApplication();
    CLogView view;
    view.resize(300, 120);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    Feed(view, 0, 200);
    ASSERT_TRUE(ShowsLastLine(view));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view.FollowsTheEnd());

    struct Row {
        const char* name;
        std::function<void()> scrollAway;
    };
    const Row rows[] = {
        {"wheel up a few lines", [&] { TurnWheel(view.viewport(), 2); }},
        {"scroll bar dragged to the top", [&] { bar->setValue(bar->minimum()); }},
        {"one page up", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); }},
    };
    int next = 200;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.scrollAway();
        ASSERT_TRUE(WaitFor([&] { return bar->value() < bar->maximum(); }));
        EXPECT_FALSE(view.FollowsTheEnd());
        const int position = bar->value();
        // The bar's value alone would not show that the same text is still at the top, so the
        // first visible line is kept as well.
        const QString topLine = view.cursorForPosition(QPoint(2, 2)).block().text();
        // The bar of a QPlainTextEdit counts lines, not pixels, so 100 more lines raise its
        // maximum by at least 100.
        const int maximumBefore = bar->maximum();
        Feed(view, next, 100);
        next += 100;
        // The lines went in below; the view did not move.
        ASSERT_TRUE(WaitFor([&] { return bar->maximum() >= maximumBefore + 100; }));
        EXPECT_EQ(bar->value(), position);
        EXPECT_EQ(view.cursorForPosition(QPoint(2, 2)).block().text(), topLine);
        // Looks again after the waiting events have run, in case one of them moves the view late.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), position);

        // Back at the end, the view follows the next lines again.
        ASSERT_TRUE(WaitFor([&] {
            // Turned again at each poll, as ten notches may not be enough to come back from the
            // top of several hundred lines.
            TurnWheel(view.viewport(), -10);  // a notch moves a page at most
            return bar->value() == bar->maximum();
        }));
        EXPECT_TRUE(view.FollowsTheEnd());
        Feed(view, next, 50);
        next += 50;
        EXPECT_TRUE(ShowsLastLine(view)) << bar->value() << " of " << bar->maximum();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

TEST(CLogView, AResetFollowsItsNewTextWhereverTheUserWas) {
    TestApplication();
    CLogView view;
    view.resize(300, 120);
    view.show();
    Feed(view, 0, 200);
    // Away from the end an append would leave the view where it is; the reset has to bring it down
    // all the same.
    view.verticalScrollBar()->setValue(0);
    QString next;
    // Enough lines to overflow the view, which ShowsLastLine requires.
    for (int line = 0; line < 100; ++line) {
        next += QStringLiteral("next %1\r\n").arg(line);
    }
    view.ResetText(next);
    ASSERT_TRUE(WaitFor([&] { return view.toPlainText().startsWith(QStringLiteral("next 0\n")); }));
    EXPECT_TRUE(ShowsLastLine(view));
}

TEST(CLogView, TakesLinesFromManyThreadsInTheirOrder) {
    TestApplication();
    CLogView view;
    view.resize(300, 120);
    view.show();
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&view, t] {
            for (int line = 0; line < kLines; ++line) {
                view.AppendText(QStringLiteral("%1:%2\r\n").arg(t).arg(line));
            }
        });
    }
    // The window thread handles no events while it joins, so an AppendText that waited for it
    // would hang here.
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(WaitFor([&] { return view.document()->blockCount() == kThreads * kLines + 1; }));
    // Lines of different threads may interleave, but those of one thread must count up from 0:
    // 0:0, 2:0, 0:1 is fine, 0:1 before 0:0 is not. next[t] is the number expected next from
    // thread t.
    int next[kThreads] = {};
    const QStringList lines = view.toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QString& line : lines) {
        const int thread = line.section(':', 0, 0).toInt();
        // The number indexes `next` below, so it is checked first.
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(line.section(':', 1).toInt(), next[thread]++);
    }
    EXPECT_TRUE(ShowsLastLine(view))
        << view.verticalScrollBar()->value() << " of " << view.verticalScrollBar()->maximum();
}

}  // namespace
