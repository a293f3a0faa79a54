#include "quillmoth/harvest/picture_sets/run_summary.h"

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>

#include "quillmoth/harvest/engines/engine_keys.h"

namespace quillmoth {

std::string_view CrawlEndName(CrawlEnd end) {
    switch (end) {
        case CrawlEnd::kMax:
            return "max";
        case CrawlEnd::kDry:
            return "dry";
        case CrawlEnd::kRefused:
            return "refused";
        case CrawlEnd::kUnreachable:
            return "unreachable";
        case CrawlEnd::kFolder:
            return "folder";
        case CrawlEnd::kStopped:
            return "stopped";
    }
    return "";
}

std::string RunSummaryJson(const RunSummary& summary) {
    // The keys in the documented order.
    using json = nlohmann::ordered_json;
    json engines = json::object();
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineSummary& counts = summary.engines[engine];
        if (!counts.ran) {
            continue;
        }
        engines[std::string(EngineKey(engine))] = {{"pages_fetched", counts.pagesFetched},
                                                   {"links_found", counts.linksFound},
                                                   {"saved", counts.saved},
                                                   {"failed", counts.failed},
                                                   {"duplicates", counts.duplicates},
                                                   {"too_small", counts.tooSmall},
                                                   {"opted_out", counts.optedOut},
                                                   {"end", CrawlEndName(counts.end)}};
    }
    const json text = {{"keyword", summary.keyword}, {"engines", engines}};
    return text.dump(1, ' ', false, json::error_handler_t::replace);
}

std::error_code WriteRunSummary(const std::filesystem::path& runFolder, const RunSummary& summary) {
    const std::filesystem::path target = runFolder / kSummaryFileName;
    const std::filesystem::path temporary =
        runFolder / (std::string(".") + kSummaryFileName + ".part");
    std::error_code error;
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << RunSummaryJson(summary) << '\n';
        out.close();
        if (!out) {
            error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
        }
    }
    if (!error) {
        std::filesystem::rename(temporary, target, error);
    }
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return error;
}

}  // namespace quillmoth
