// SPDX-License-Identifier: MIT
#include "quillmoth/cli/cli_options.h"

#include <string>

#include "quillmoth/cli/cli_option_table.h"
#include "quillmoth/cli/cli_texts.h"

namespace quillmoth {

// Walks the arguments once, looks each name up in the option table and lets the row's apply
// function store the value in options. What the row says about values decides whether the next
// argument is consumed. Usage errors return at once, while an Invalid value ends the loop with its
// reason set. Rules between options are checked after the loop, so the order on the command line
// does not matter to them.
CliParse ParseCliOptions(const std::vector<std::string>& arguments, CliOptions* options,
                         std::string* error) {
    std::string reason;
    const auto refuse = [error](std::string why) {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return CliParse::Usage;
    };
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string name = arguments[index];
        std::string value;
        bool hasValue = false;
        // Only long names are split, at the first "=": "--keyword=a=b" gives the value "a=b",
        // while "-n=5" stays whole and matches no row.
        if (name.starts_with("--") && name.find('=') != std::string::npos) {
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
            hasValue = true;
        }
        const CliOptionSpec* option = FindCliOption(name);
        if (option == nullptr) {
            return refuse(CliFormat(
                name.starts_with("-") ? CliTextMark("未知选项 %s") : CliTextMark("多余的参数 %s"),
                ShownValue(name).c_str()));
        }
        // With "=", a list option skips this branch and passes its single value to apply below.
        if (option->takesList && !hasValue) {
            CliParse parse = CliParse::Usage;  // a list needs one value at least
            while (index + 1 < arguments.size() && !arguments[index + 1].starts_with("-")) {
                parse = option->apply(*option, arguments[++index], options, &reason);
                if (parse != CliParse::Ok) {
                    break;
                }
            }
            if (parse == CliParse::Usage) {
                return parse;
            }
            if (parse == CliParse::Invalid) {
                break;
            }
            continue;
        }
        // The next argument is left for the next round, so "--near-dedup 6" is refused at the
        // stray 6.
        if (option->valueOptional) {
            // "--name" alone, or "--name=value"
        } else if (!option->TakesValue()) {
            if (hasValue) {
                return refuse(CliFormat("%s 不带值", name.c_str()));
            }
        } else if (!hasValue) {
            if (index + 1 >= arguments.size()) {
                // data() is used as a C string, so a row's valueName must view null-terminated
                // text.
                return refuse(
                    CliFormat("%s 缺少值（%s）", name.c_str(), CliText(option->valueName.data())));
            }
            // Taken even when it begins with "-", so "--retries -1" reaches the range check and
            // "--keywords-file -" works.
            value = arguments[++index];
        }
        const CliParse parse = option->apply(*option, value, options, &reason);
        if (parse == CliParse::Usage) {
            return refuse(reason);
        }
        if (parse == CliParse::Invalid) {
            break;
        }
    }
    // Each check runs only while reason is empty, so the first problem found is the one reported.
    if (reason.empty() && options->keywordsFile && options->keywordGiven) {
        reason = CliText("--keyword 与 --keywords-file 只能用其一");
    }
    if (reason.empty() && options->shard && !options->keywordsFile) {
        reason = CliText("--shard 只能与 --keywords-file 一起用");
    }
    // A dry run writes nothing, and a manifest is a file it would write.
    if (reason.empty() && options->dryRun && (options->manifest || options->resume)) {
        reason = CliText("--dry-run 不写任何文件，不能与 --manifest 或 --resume 同用");
    }
    if (reason.empty() && !options->mergeArchives.empty() && !options->archive) {
        reason = CliText("--merge-archive 需要 --archive 给出合并到的档案");
    }
    if (reason.empty() && !options->mergeArchives.empty() && options->exportFormat) {
        reason = CliText("--merge-archive 与 --export-manifest 只能用其一");
    }
    if (!reason.empty()) {
        if (error != nullptr) {
            *error = reason;
        }
        return CliParse::Invalid;
    }
    // Going on from a run means reading its manifest and writing on in it.
    options->manifest = options->manifest || options->resume;
    return CliParse::Ok;
}

const char* CliUsage() {
    // Built on the first call and kept, so the returned pointer stays valid and the language is
    // the one in force then.
    static const std::string usage = FormatCliUsage();
    return usage.c_str();
}

}  // namespace quillmoth
