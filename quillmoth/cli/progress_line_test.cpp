// SPDX-License-Identifier: MIT
#include "quillmoth/cli/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/file_descriptor.h"
#include "testing/environment_override.h"
#include "testing/tool_run.h"
#include "testing/wide_text.h"

using namespace platform;
using namespace quillmoth;

using namespace testing_support;

namespace {

using namespace std::chrono_literals;
using quillmoth::CProgressLine;
using quillmoth::EngineProgressTable;

// Everything that can be read from `fd` now (it is non-blocking).
std::string Drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

struct Pipe {
    Pipe() {
        int fds[2] = {-1, -1};
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        read.Reset(fds[0]);
        write.Reset(fds[1]);
    }
    CFileDescriptor read;
    CFileDescriptor write;
};

// A clock that stands still until the test moves it.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    CProgressLine::Clock Reader() {
        return [this] { return now; };
    }
};

// The bytes of one drawing of `counts` 200 columns wide.
std::string Drawing(const EngineProgressTable& counts) {
    std::string drawing = "\r";
    drawing += CProgressLine::Render(counts, 200);
    drawing += "\x1B[K";
    return drawing;
}

EngineProgressTable Counts(std::int64_t saved) {
    return {{{true, 3, saved, 1, 2}, {true, 1, 0, 0, 0}, {false, 0, 0, 0, 0}, {true, 2, 7, 0, 1}}};
}

TEST(ProgressLine, NamesTheKeywordAndItsPlaceBeforeTheEngines) {
    const EngineProgressTable counts = Counts(12);
    const std::string heading = CProgressLine::KeywordHeading("猫猫", 2, 5);
    EXPECT_EQ(heading, "猫猫 2/5");
    struct Row {
        int columns;
        std::string expected;
    };
    const Row rows[] = {
        {200,
         "猫猫 2/5 | 百度 3页 成功12 失败1 重复2 | 必应 1页 成功0 失败0 重复0 | 360 2页 成功7 "
         "失败0 重复1"},
        {40, "猫猫 2/5 | 百度 3页 成功12 失败1 重复2"},
        {9, "猫猫 2/5"},  // exactly its 8 columns
        {6, "猫猫 "},     // cut between characters, never inside one
        {4, "猫"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.columns);
        EXPECT_EQ(CProgressLine::Render(counts, row.columns, heading), row.expected);
    }
}

TEST(ProgressLine, RendersEveryEngineShownWithinTheWidth) {
    const EngineProgressTable counts = Counts(12);
    const std::string all =
        "百度 3页 成功12 失败1 重复2 | 必应 1页 成功0 失败0 重复0 | 360 2页 成功7 失败0 重复1";
    struct Row {
        int columns;
        std::string expected;
    };
    const Row rows[] = {
        {200, all},
        {85, all},  // 84 columns: exactly its width
        {84, "百度 3页 成功12 失败1 重复2 | 必应 1页 成功0 失败0 重复0"},
        {28, "百度 3页 成功12 失败1 重复2"},
        {27, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.columns);
        EXPECT_EQ(CProgressLine::Render(counts, row.columns), row.expected);
    }
    // Python's East Asian widths as the oracle: no cut line ever fills its terminal's width.
    std::string lines;
    for (int columns = 1; columns <= 120; ++columns) {
        lines += std::to_string(columns) + " " + CProgressLine::Render(counts, columns) + "\n";
    }
    const ToolResult widths = RunTool(
        {"python3", "-c",
         "import sys, unicodedata\n"
         "for line in sys.argv[1].splitlines():\n"
         "    columns, _, text = line.partition(' ')\n"
         "    width = sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in text)\n"
         "    if width >= int(columns):\n"
         "        print(columns, width)\n",
         lines});
    ASSERT_EQ(widths.status, 0) << widths.err;
    EXPECT_EQ(widths.out, "");
}

TEST(ProgressLine, RedrawsInPlaceAtMostTenTimesASecond) {
    Pipe pipe;
    ManualClock clock;
    CProgressLine line(pipe.write.Get(), clock.Reader(), 200);
    const std::string first = Drawing(Counts(1));

    line.Update(Counts(1));  // the first counts are drawn at once
    EXPECT_EQ(Drain(pipe.read.Get()), first);
    clock.now += 50ms;
    line.Update(Counts(2));  // too soon: kept
    line.DrawIfDue();
    EXPECT_EQ(Drain(pipe.read.Get()), "");
    clock.now += 50ms;
    line.DrawIfDue();  // their time has come
    EXPECT_EQ(Drain(pipe.read.Get()), Drawing(Counts(2)));
    clock.now += 1s;
    line.Update(Counts(2));  // nothing new: nothing drawn
    line.DrawIfDue();
    EXPECT_EQ(Drain(pipe.read.Get()), "");

    line.Erase();
    EXPECT_EQ(Drain(pipe.read.Get()), "\r\x1B[K");
    line.Erase();  // nothing stands there any more
    EXPECT_EQ(Drain(pipe.read.Get()), "");
    line.DrawIfDue();  // put back
    EXPECT_EQ(Drain(pipe.read.Get()), Drawing(Counts(2)));

    // Ten seconds of counts changing every millisecond: one drawing per 100 ms.
    int drawings = 0;
    for (int ms = 0; ms < 10000; ++ms) {
        clock.now += 1ms;
        line.Update(Counts(100 + ms));
        drawings += CountOf(Drain(pipe.read.Get()), "\r");
    }
    EXPECT_EQ(drawings, 100);
}

TEST(ProgressLine, BelongsOnTerminalsOnly) {
    CFileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(master.IsValid());
    ASSERT_EQ(::grantpt(master.Get()), 0);
    ASSERT_EQ(::unlockpt(master.Get()), 0);
    CFileDescriptor terminal(::open(::ptsname(master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(terminal.IsValid());
    Pipe pipe;

    {
        const CEnvironmentOverride colour("TERM", "xterm-256color");
        EXPECT_TRUE(CProgressLine::BelongsOn(terminal.Get()));
        EXPECT_FALSE(CProgressLine::BelongsOn(pipe.write.Get()));
        const CEnvironmentOverride dumb("TERM", "dumb");
        EXPECT_FALSE(CProgressLine::BelongsOn(terminal.Get()));
    }

    // The terminal's own width cuts the line: 40 columns hold the first engine only.
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 24;
    ASSERT_EQ(::ioctl(terminal.Get(), TIOCSWINSZ, &size), 0);
    CProgressLine line(terminal.Get());
    line.Update(Counts(5));
    line.Erase();
    ASSERT_EQ(::fcntl(master.Get(), F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(Drain(master.Get()),
              "\r百度 3页 成功5 失败1 重复2\x1B[K"
              "\r\x1B[K");
}

}  // namespace
