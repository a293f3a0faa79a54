// SPDX-License-Identifier: MIT
#include "quillmoth/cli/engine_check_report.h"

#include <thread>
#include <vector>

#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/run/engine_check.h"

namespace quillmoth {
namespace {

// Asks the chosen engines at the same time, one thread each, then prints their rows in engine
// order and a verdict for the mode a run would use. The threads share only an array with one slot
// per engine, which is read after all of them have ended.
const char* ApiName(ENUM_ENGINE_API api) {
    switch (api) {
        case ENGINE_API_CLASSIC:
            return "classic";
        case ENGINE_API_CURRENT:
            return "current";
        case ENGINE_API_AUTO:
            break;
    }
    return "auto";
}

}  // namespace

int ReportEngineCheck(const bool (&engines)[SEARCH_ENGINE_COUNT], const CStringW& keyword,
                      ENUM_ENGINE_API api, std::FILE* out) {
    // Each engine may take its time-outs: they are asked at once, and reported in order.
    std::vector<EngineCheckRow> rows[SEARCH_ENGINE_COUNT];
    {
        // The jthreads join when this block closes, so every slot is filled before the report
        // reads it.
        std::vector<std::jthread> checks;
        for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
            if (engines[engine]) {
                // Each thread writes its own slot only, so no lock is needed; `engine` is copied
                // because the loop variable changes.
                checks.emplace_back(
                    [engine, &keyword, &rows] { rows[engine] = CheckEngine(engine, keyword); });
            }
        }
    }
    bool usable = true;
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        if (!engines[engine]) {
            continue;
        }
        for (const EngineCheckRow& row : rows[engine]) {
            std::fprintf(out, "%s\n", Utf8Of(EngineCheckLine(row)).c_str());
        }
        // Once one engine has failed the verdict stays false, but the rows of later engines are
        // still printed.
        usable = usable && EngineCheckPasses(rows[engine], api);
    }
    std::fprintf(out, usable ? kEnginesUsableText : kEnginesUnusableText, ApiName(api));
    std::fputc('\n', out);
    std::fflush(out);
    return usable ? 0 : 1;
}

}  // namespace quillmoth
