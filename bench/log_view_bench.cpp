// SPDX-License-Identifier: MIT
// The log view under a long run: 20,000 lines of 60 characters, each ending in CR LF, fed as a
// run feeds them. Prints the cost of the first and the last 1,000 lines and their ratio for
//   - the view as the program uses it (lines batched, applied at most every 25 ms),
//   - the view updated after every single line (incremental appends, no batching),
//   - the view batched as above while the user has scrolled it up to read (it must not move),
//   - the peer: the whole log text put into the view again for every line, as a view that
//     only knows "replace the text" must (measured on fewer lines: it grows without bound).
// The goal: the last thousand cost no more than 1.2 times the first.

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

#include "quillmoth/ui/log_view.h"

using namespace quillmoth;

namespace {

constexpr int kLines = 20000;
constexpr int kBlock = 1000;
constexpr int kLinesPerFlush = 25;

QString Line(int number) {
    QString line =
        QStringLiteral("百度下载“树莓派”第%1页 第%2张...成功!").arg(number / 30 + 1).arg(number);
    line = line.leftJustified(60, QLatin1Char('.'), true);
    return line + QStringLiteral("\r\n");
}

void DrainEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Figures {
    double firstMs;
    double lastMs;
};

enum class Feeding {
    kBatched,     // kLinesPerFlush lines shown together, as the flush interval gathers them
    kPerLine,     // each line shown before the next (the window thread idle between lines)
    kScrolledUp,  // batched, the view scrolled to the top by the user after its first lines
};

// Feeds every line through AppendText and shows them as `feeding` says.
Figures FeedOurView(Feeding feeding) {
    const bool perLine = feeding == Feeding::kPerLine;
    CLogView view;
    view.resize(420, 220);
    view.show();
    double first = 0;
    double last = 0;
    QElapsedTimer clock;
    for (int block = 0; block < kLines / kBlock; ++block) {
        clock.start();
        for (int i = 0; i < kBlock; ++i) {
            view.AppendText(Line(block * kBlock + i));
            // Every line shown at once, or the lines of one flush interval of a busy run
            // (four engines at a few hundred lines a second) shown together.
            if (perLine || (i + 1) % kLinesPerFlush == 0) {
                view.Flush();
            }
            if (feeding == Feeding::kScrolledUp && block == 0 && i + 1 == 4 * kLinesPerFlush) {
                view.verticalScrollBar()->setValue(0);
            }
        }
        DrainEvents();
        view.Flush();  // what is still pending is shown before the clock stops
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (block == 0) {
            first = ms;
        }
        last = ms;
    }
    if (view.document()->blockCount() != kLines + 1) {
        std::fprintf(stderr, "the view lost lines: %d\n", view.document()->blockCount());
    }
    if (feeding == Feeding::kScrolledUp && view.verticalScrollBar()->value() != 0) {
        std::fprintf(stderr, "the view left the user's place\n");
    }
    return {first, last};
}

// The lowest of three runs for each end: the machine's noise only ever adds time.
Figures Best(Feeding feeding) {
    Figures best = FeedOurView(feeding);
    for (int run = 1; run < 3; ++run) {
        const Figures next = FeedOurView(feeding);
        best.firstMs = std::min(best.firstMs, next.firstMs);
        best.lastMs = std::min(best.lastMs, next.lastMs);
    }
    return best;
}

// The peer: the whole text replaced after each line. `offset` lines are in the log already.
double FeedReplacingView(int offset, int lines) {
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setLineWrapMode(QPlainTextEdit::NoWrap);
    view.resize(420, 220);
    view.show();
    QString log;
    for (int i = 0; i < offset; ++i) {
        log += Line(i);
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < lines; ++i) {
        log += Line(offset + i);
        QString shown = log;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        view.setPlainText(shown);
        view.moveCursor(QTextCursor::End);
        view.ensureCursorVisible();
        DrainEvents();
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::printf("log view, %d lines of 60 characters, cost per %d lines\n", kLines, kBlock);
    FeedOurView(Feeding::kBatched);  // warm-up: fonts, layouts and the offscreen surface
    const Figures batched = Best(Feeding::kBatched);
    std::printf("  batched, 25 a flush:     first %8.2f ms  last %8.2f ms  ratio %.2f\n",
                batched.firstMs, batched.lastMs, batched.lastMs / batched.firstMs);
    const Figures single = Best(Feeding::kPerLine);
    std::printf("  every line shown:        first %8.2f ms  last %8.2f ms  ratio %.2f\n",
                single.firstMs, single.lastMs, single.lastMs / single.firstMs);
    const Figures scrolled = Best(Feeding::kScrolledUp);
    std::printf("  batched, scrolled up:    first %8.2f ms  last %8.2f ms  ratio %.2f\n",
                scrolled.firstMs, scrolled.lastMs, scrolled.lastMs / scrolled.firstMs);
    const double peerEarly = FeedReplacingView(0, 200);
    const double peerLate = FeedReplacingView(5000, 50);
    std::printf(
        "  peer, replace the text:  %.3f ms a line near the start, %.3f ms a line after"
        " 5,000 lines (ratio %.1f)\n",
        peerEarly, peerLate, peerLate / peerEarly);
    std::printf("  per line: batched %.4f ms, every line shown %.4f ms (last thousand)\n",
                batched.lastMs / kBlock, single.lastMs / kBlock);
    std::printf("goal for the program's view (last <= 1.2 x first): %s\n",
                batched.lastMs <= 1.2 * batched.firstMs ? "met" : "NOT met");
    return 0;
}
