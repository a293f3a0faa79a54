// SPDX-License-Identifier: MIT
// quillmoth-cli: the harvest of the dialog, run in a terminal.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brasswick.h"
#include "platform/known_folder.h"
#include "quillmoth/cli/cli_options.h"
#include "quillmoth/cli/cli_texts.h"
#include "quillmoth/cli/cli_version.h"
#include "quillmoth/cli/console_front_end.h"
#include "quillmoth/cli/data_set_commands.h"
#include "quillmoth/cli/engine_check_report.h"
#include "quillmoth/cli/exit_status.h"
#include "quillmoth/cli/keyword_runs.h"
#include "quillmoth/cli/progress_line.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/engines/engine_host.h"
#include "quillmoth/harvest/picture_sets/picture_set_values.h"
#include "quillmoth/harvest/run/harvest_run.h"

using quillmoth::CConsoleFrontEnd;
using quillmoth::CHarvestRun;
using quillmoth::CliFormat;
using quillmoth::CliLocaleFolder;
using quillmoth::CliOptions;
using quillmoth::CliParse;
using quillmoth::CliText;
using quillmoth::CliUsage;
using quillmoth::CProgressLine;
using quillmoth::EngineApiSetting;
using quillmoth::EngineHost;
using quillmoth::EngineProfile;
using quillmoth::ENUM_ENGINE_API;
using quillmoth::ENUM_SEARCH_ENGINE;
using quillmoth::HarvestKeywords;
using quillmoth::kAllEngines;
using quillmoth::kBadEngineApiSettingText;
using quillmoth::kExitDone;
using quillmoth::kExitUsage;
using quillmoth::KeywordsToHarvest;
using quillmoth::kMissingInputText;
using quillmoth::kNoEngineText;
using quillmoth::kNoKeywordsText;
using quillmoth::kRunEndedSignal;
using quillmoth::kUsageHintText;
using quillmoth::ParseCliOptions;
using quillmoth::PictureSetRulesOf;
using quillmoth::SetUpCliTexts;

using platform::CSIDL_DESKTOPDIRECTORY;
using platform::SHGetSpecialFolderPathW;

namespace {

CStringW DesktopFolder() {
    char16_t path[260] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) {
        return {};
    }
    return CStringW(path);
}

// Refuses a host setting that cannot be used, naming it, before anything starts.
bool CheckHostSettings(const CliOptions& options) {
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineProfile& profile = GetEngineProfile(engine);
        EngineHost host;
        if (options.engines[engine] && !GetEngineHost(profile, &host)) {
            std::fprintf(stderr, "%s\n",
                         CliFormat("%s 的值无效（应为 http://主机[:端口] 或 https://主机[:端口]）",
                                   profile.hostSetting)
                             .c_str());
            return false;
        }
    }
    return true;
}

// At least one engine is chosen; otherwise says so.
bool SomeEngineChosen(const CliOptions& options) {
    for (const bool engine : options.engines) {
        if (engine) {
            return true;
        }
    }
    std::fprintf(stderr, "%s\n", CliText(kNoEngineText));
    return false;
}

// The API a run uses: --engine-api, else the setting; none (said why) for a setting of another
// value.
std::optional<ENUM_ENGINE_API> ChosenApi(const CliOptions& options) {
    bool settingValid = true;
    const ENUM_ENGINE_API api = options.engineApi.value_or(EngineApiSetting(&settingValid));
    if (!options.engineApi && !settingValid) {
        std::fprintf(stderr, "%s\n", CliText(kBadEngineApiSettingText));
        return std::nullopt;
    }
    return api;
}

// --check-engines: the engines' first pages judged, no folder needed, nothing downloaded.
int CheckEngines(const CliOptions& options) {
    if (options.keyword.IsEmpty()) {
        std::fprintf(stderr, "%s\n", CliText(kMissingInputText));
        return kExitUsage;
    }
    if (!SomeEngineChosen(options) || !CheckHostSettings(options)) {
        return kExitUsage;
    }
    const std::optional<ENUM_ENGINE_API> api = ChosenApi(options);
    if (!api) {
        return kExitUsage;
    }
    signal(SIGPIPE, SIG_IGN);
    return quillmoth::ReportEngineCheck(options.engines, options.keyword, *api, stdout);
}

}  // namespace

int main(int argc, char** argv) {
    SetUpCliTexts(quillmoth::TextLanguageOfEnvironment(), CliLocaleFolder());
    CliOptions options;
    options.folder = DesktopFolder();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string refusal;
    switch (ParseCliOptions(arguments, &options, &refusal)) {
        case CliParse::Ok:
            break;
        case CliParse::Usage:
        case CliParse::Invalid:
            // What is wrong, and where to read on: the usage itself is for --help.
            std::fprintf(stderr, "quillmoth-cli: %s\n%s\n", refusal.c_str(),
                         CliText(kUsageHintText));
            return kExitUsage;
    }
    if (options.help) {
        std::fputs(CliUsage(), stdout);
        return kExitDone;
    }
    if (options.version) {
        std::fputs(quillmoth::CliVersionText().c_str(), stdout);
        return kExitDone;
    }
    if (options.checkEngines) {
        return CheckEngines(options);
    }
    // The commands on what runs left: nothing is harvested.
    if (!options.mergeArchives.empty()) {
        return quillmoth::MergeArchivesCommand(
            *options.archive, options.mergeArchives,
            options.nearDistance.value_or(quillmoth::kDefaultNearDistance), stdout, stderr);
    }
    if (options.exportFormat) {
        if (options.folder.IsEmpty()) {
            std::fprintf(stderr, "%s\n", kMissingInputText);
            return kExitUsage;
        }
        return quillmoth::ExportManifestCommand(quillmoth::Utf8Of(options.folder),
                                                *options.exportFormat, stdout, stderr);
    }
    // A keywords file brings its own keywords.
    if ((options.keyword.IsEmpty() && !options.keywordsFile) || options.folder.IsEmpty()) {
        std::fprintf(stderr, "%s\n", CliText(kMissingInputText));
        return kExitUsage;
    }
    if (!SomeEngineChosen(options) || !CheckHostSettings(options)) {
        return kExitUsage;
    }
    const std::optional<ENUM_ENGINE_API> chosenApi = ChosenApi(options);
    if (!chosenApi) {
        return kExitUsage;
    }
    const ENUM_ENGINE_API api = *chosenApi;
    std::vector<CStringW> keywords;
    std::vector<std::string> notes;
    if (!KeywordsToHarvest(options, &keywords, &refusal, &notes)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return kExitUsage;
    }
    for (const std::string& note : notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    if (keywords.empty()) {
        std::fprintf(stderr, "%s\n", CliText(kNoKeywordsText));
        return kExitDone;  // a shard may well be empty when the list is shorter than the machines
    }

    // SIGINT and SIGTERM are taken here, on the thread that started the run, as a confirmed
    // stop, and by the front end's wait while the stop is under way; the worker threads inherit
    // the blocked set and never see them. The front end's run-ended signal wakes the same wait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, kRunEndedSignal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    CConsoleFrontEnd frontEnd(options, stdout);
    // The status line belongs on a terminal only: a log or a pipe gets no drawing in it.
    std::unique_ptr<CProgressLine> progress;
    if (CProgressLine::BelongsOn(STDERR_FILENO)) {
        progress = std::make_unique<CProgressLine>(STDERR_FILENO);
        frontEnd.ShowProgressOn(progress.get(), ::isatty(STDOUT_FILENO) == 1);
    }
    CHarvestRun run(&frontEnd);
    // A second SIGINT or SIGTERM, while the stop waits for the pictures in progress, gives them
    // up at once.
    frontEnd.OnStopSignal([&run] { run.AbandonTransfers(); });
    run.m_nEngineApi = api;
    if (options.parallel) {
        run.m_nParallel = *options.parallel;
    }
    run.m_clsRules = PictureSetRulesOf(options);
    if (options.archive) {
        run.m_pArchive = quillmoth::OpenArchiveFor(*options.archive, stderr);
        if (run.m_pArchive == nullptr) {
            return kExitUsage;
        }
    }
    return HarvestKeywords(run, frontEnd, options, keywords, stopSignals, stderr);
}
