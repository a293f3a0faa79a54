// SPDX-License-Identifier: MIT
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

using Words = std::vector<std::u16string>;

// Runs SplitCommandLine over a table of command lines and compares the complete word lists, so a
// missing, extra or wrongly joined word fails. The rows cover blanks, the program word, quotes,
// and backslashes before quotes.
TEST(SplitCommandLine, WindowsRules) {
    struct Row {
        const char* name;
        std::u16string line;
        Words expected;
    };
    // C++ escaping doubles the backslashes. The row with three and a quote is really a\\\"b: one
    // pair gives one backslash, the odd one makes the quote literal, and the word is a\"b. In the
    // program word a backslash before a quote is plain and the quote still groups.
    const Row rows[] = {
        {"empty", u"", {}},
        {"only blanks and tabs", u"  \t ", {}},
        {"program alone", u"sleep", {u"sleep"}},
        {"blanks and tabs separate", u"echo a \t b", {u"echo", u"a", u"b"}},
        {"trailing blanks add nothing", u"echo a   ", {u"echo", u"a"}},
        {"leading blank gives an empty program", u"  echo a", {u"", u"echo", u"a"}},
        {"quoted program with a blank", u"\"/opt/my tools/run\" x", {u"/opt/my tools/run", u"x"}},
        {"program word keeps its backslashes", u"C:\\a\\\"b c\" d", {u"C:\\a\\b c", u"d"}},
        {"quotes group words", u"echo \"a b\" c", {u"echo", u"a b", u"c"}},
        {"quotes inside a word", u"echo a\"b c\"d", {u"echo", u"ab cd"}},
        {"empty quotes give an empty word", u"echo \"\" x", {u"echo", u"", u"x"}},
        {"plain backslashes stay", u"echo a\\\\b\\c", {u"echo", u"a\\\\b\\c"}},
        {"odd backslashes before a quote", u"echo a\\\"b", {u"echo", u"a\"b"}},
        {"even backslashes before a quote", u"echo \"a\\\\\" b", {u"echo", u"a\\", u"b"}},
        {"three backslashes and a quote", u"echo a\\\\\\\"b", {u"echo", u"a\\\"b"}},
        {"trailing backslashes", u"echo a\\\\", {u"echo", u"a\\\\"}},
        {"doubled quote inside quotes", u"echo \"a\"\"b\" c", {u"echo", u"a\"b", u"c"}},
        {"unclosed quote runs to the end", u"echo \"a b", {u"echo", u"a b"}},
        {"non-ASCII text", u"echo 树莓派 \"几 何\"", {u"echo", u"树莓派", u"几 何"}},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure message, since the loop shares one assertion.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SplitCommandLine(row.line), row.expected);
    }
}

}  // namespace
