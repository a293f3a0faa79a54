// SPDX-License-Identifier: MIT
#pragma once
// Every option of quillmoth-cli, declared once: one row says its name, its short alias, the
// name of its value, its lines of --help and how its value goes into CliOptions. Parsing
// (ParseCliOptions) and --help (CliUsage) both follow the table; the value rules the dialog
// shares are in picture_set_values.h.
//
// To add an option: a row in cli_option_table.cpp (its place there is its place in --help), the
// CliOptions field it fills, its cases in cli_options_test.cpp, its line in docs/cli.md and in
// the man page (quillmoth-cli.1), its English in translations/en.po (which the test
// quillmoth_cli_catalog_complete checks) and its completion in completion/quillmoth-cli.bash and
// .zsh (which quillmoth_cli_completion_test checks). A flag leaves valueName empty and takes no
// value; a short alias sets shortName ('q' for "-q").

#include <span>
#include <string>
#include <string_view>

#include "quillmoth/cli/cli_options.h"

namespace quillmoth {

// Where --help lists an option.
enum class CliOptionGroup {
    kRun,         // what the dialog asks for too
    kPictureSet,  // the options that build picture sets, under their own heading
};

struct CliOptionSpec;

// Puts `value` (empty for a flag) into `options`. Ok; Usage for a value of no kind the option
// knows (an unknown engine); Invalid with *reason (UTF-8) for a value out of its form or range.
using CliOptionApply = CliParse (*)(const CliOptionSpec& option, const std::string& value,
                                    CliOptions* options, std::string* reason);

struct CliOptionSpec {
    std::string_view name = {};  // "--host-delay"
    char shortName = 0;          // the alias "-<shortName>"; 0 for none
    // As --help shows it ("毫秒"), empty for a flag, which takes no value; and its lines in
    // --help, "\n" between them. Both are message ids of the program's catalog (CliTextMark).
    std::string_view valueName = {};
    std::string_view help = {};
    CliOptionGroup group = CliOptionGroup::kRun;
    CliOptionApply apply = nullptr;
    // The form a refused value must have, as "<name> 的值无效：<value>（应为<form>）" tells it.
    const char* form = "";
    // The value may be left out (then only "--name=value" gives one; apply gets "" without).
    bool valueOptional = false;
    // The value is a list: every argument after the name up to the next one that begins with
    // "-" (at least one), each passed to apply in turn.
    bool takesList = false;

    [[nodiscard]] bool TakesValue() const { return !valueName.empty() && !valueOptional; }
};

// The rows, in the order of --help.
[[nodiscard]] std::span<const CliOptionSpec> CliOptionTable();

// The row named `argument` ("--name" or "-x"), or null.
[[nodiscard]] const CliOptionSpec* FindCliOption(std::string_view argument);

// "<name> 的值无效：<value>（应为<form>）" in the program's language (cli_texts.h), the value
// as ShownValue shows it.
[[nodiscard]] std::string InvalidCliValue(const CliOptionSpec& option, const std::string& value);

// A value from the command line as a message shows it: UTF-8, its control characters written
// out.
[[nodiscard]] std::string ShownValue(const std::string& value);

// The --help text in the program's language (cli_texts.h): a fixed head, every row (its short
// alias, name, value name and help set in two columns), the picture-set heading before the
// first row of that group, and a fixed tail that tells the exit statuses.
[[nodiscard]] std::string FormatCliUsage();

}  // namespace quillmoth
