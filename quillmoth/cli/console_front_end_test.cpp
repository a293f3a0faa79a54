// SPDX-License-Identifier: MIT
#include "quillmoth/cli/console_front_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace quillmoth;

namespace {

// Runs a console front end against a temporary file and compares the exact bytes it wrote, and
// checks which engines it reports as ticked and how it waits. The helper hands the front end to
// the caller's function, then rewinds the file and collects it into a string. No stop handler and
// no status line are set here, so only the plain paths of writing and waiting run.
std::string Written(const std::function<void(CConsoleFrontEnd&)>& write) {
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    CliOptions options;
    CConsoleFrontEnd frontEnd(options, out);
    write(frontEnd);
    std::rewind(out);
    std::string text;
    // The byte is kept as an int so that EOF stays distinct from a 0xFF byte of the output.
    for (int byte = std::fgetc(out); byte != EOF; byte = std::fgetc(out)) {
        text += static_cast<char>(byte);
    }
    std::fclose(out);
    return text;
}

TEST(ConsoleFrontEnd, WritesLogTextsAsUtf8WithNewlines) {
    struct Row {
        const char* name;
        const char16_t* first;
        const char16_t* second;
        std::string expected;
    };
    const Row rows[] = {
        {"two lines", u"百度图片下载线程开启...\r\n", u"第1张...成功!\r\n",
         "百度图片下载线程开启...\n第1张...成功!\n"},
        {"CR LF inside a text", u"*\r\n*  搜索 “猫”结束!\r\n\r\n", u"", "*\n*  搜索 “猫”结束!\n\n"},
        {"lone CR and LF stay", u"a\rb\nc\r\n", u"\r", "a\rb\nc\n\r"},
        {"beyond the BMP", u"😀\r\n", u"", "\xF0\x9F\x98\x80\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Written([&](CConsoleFrontEnd& frontEnd) {
                      frontEnd.ResetLogView(row.first);
                      frontEnd.AppendLogView(row.second);
                  }),
                  row.expected);
    }
}

TEST(ConsoleFrontEnd, TicksTheChosenEnginesAndWaits) {
    CliOptions options;
    options.engines[SEARCH_ENGINE_BING] = false;
    CConsoleFrontEnd frontEnd(options, stdout);
    EXPECT_TRUE(frontEnd.IsEngineTicked(SEARCH_ENGINE_BAIDU));
    EXPECT_FALSE(frontEnd.IsEngineTicked(SEARCH_ENGINE_BING));
    int polls = 0;
    // Without a stop handler the wait sleeps 5 ms after each false answer: false at polls 1 and 2,
    // true at 3, and no further call.
    frontEnd.WaitUntil([&] { return ++polls == 3; });
    EXPECT_EQ(polls, 3);
}

}  // namespace
