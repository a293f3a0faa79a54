// quillmoth-cli: the harvest of the dialog, run in a terminal.

#include <signal.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "brasswick.h"
#include "platform/known_folder.h"
#include "quillmoth/cli/cli_options.h"
#include "quillmoth/cli/console_front_end.h"
#include "quillmoth/harvest/engine_host.h"
#include "quillmoth/harvest/harvest_run.h"

using quillmoth::CConsoleFrontEnd;
using quillmoth::CHarvestRun;
using quillmoth::CliOptions;
using quillmoth::CliParse;
using quillmoth::CliUsage;
using quillmoth::EngineApiSetting;
using quillmoth::EngineHost;
using quillmoth::EngineProfile;
using quillmoth::ENUM_ENGINE_API;
using quillmoth::ENUM_SEARCH_ENGINE;
using quillmoth::kAllEngines;
using quillmoth::kBadEngineApiSettingText;
using quillmoth::kMissingInputText;
using quillmoth::kNoEngineText;
using quillmoth::kRunEndedSignal;
using quillmoth::ParseCliOptions;
using quillmoth::RUN_STATE_IDLE;

using platform::CSIDL_DESKTOPDIRECTORY;
using platform::SHGetSpecialFolderPathW;

namespace {

constexpr int kExitUsage = 2;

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
            std::fprintf(stderr, "%s 的值无效（应为 http://主机[:端口] 或 https://主机[:端口]）\n",
                         profile.hostSetting);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    options.folder = DesktopFolder();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string refusal;
    switch (ParseCliOptions(arguments, &options, &refusal)) {
        case CliParse::Ok:
            break;
        case CliParse::Usage:
            std::fputs(CliUsage(), stderr);
            return kExitUsage;
        case CliParse::Invalid:
            std::fprintf(stderr, "%s\n", refusal.c_str());
            return kExitUsage;
    }
    if (options.help) {
        std::fputs(CliUsage(), stdout);
        return 0;
    }
    if (options.keyword.IsEmpty() || options.folder.IsEmpty()) {
        std::fprintf(stderr, "%s\n", kMissingInputText);
        return kExitUsage;
    }
    bool anyEngine = false;
    for (const bool engine : options.engines) {
        anyEngine = anyEngine || engine;
    }
    if (!anyEngine) {
        std::fprintf(stderr, "%s\n", kNoEngineText);
        return kExitUsage;
    }
    if (!CheckHostSettings(options)) {
        return kExitUsage;
    }
    bool settingValid = true;
    const ENUM_ENGINE_API api = options.engineApi.value_or(EngineApiSetting(&settingValid));
    if (!options.engineApi && !settingValid) {
        std::fprintf(stderr, "%s\n", kBadEngineApiSettingText);
        return kExitUsage;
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
    CHarvestRun run(&frontEnd);
    // A second SIGINT or SIGTERM, while the stop waits for the pictures in progress, gives them
    // up at once.
    frontEnd.OnStopSignal([&run] { run.AbandonTransfers(); });
    run.m_strKeyword = options.keyword;
    run.m_strSavePath = options.folder;
    run.m_nEngineApi = api;
    run.StartRun();
    while (run.GetRunState() != RUN_STATE_IDLE) {
        // The end of a run wakes this wait; the limit only bounds it.
        const timespec poll{0, 100 * 1000 * 1000};
        const int signalNumber = sigtimedwait(&stopSignals, nullptr, &poll);
        if (signalNumber == SIGINT || signalNumber == SIGTERM) {
            run.FinishRun();
        }
    }
    return 0;
}
