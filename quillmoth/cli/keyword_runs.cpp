// SPDX-License-Identifier: MIT
#include "quillmoth/cli/keyword_runs.h"

#include <time.h>

#include <chrono>
#include <map>

#include "quillmoth/cli/cli_texts.h"
#include "quillmoth/cli/exit_status.h"
#include "quillmoth/cli/keyword_list.h"
#include "quillmoth/harvest/common/outside_text.h"
#include "quillmoth/harvest/common/utf8_text.h"
#include "quillmoth/harvest/picture_sets/run_folder.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "quillmoth/harvest/picture_sets/run_resumption.h"

namespace quillmoth {
namespace {

// Text from outside as a line on the terminal shows it: control characters written out.
std::string Shown(const CStringW& text) {
    return Utf8Of(ShowableText(text));
}

void Say(std::FILE* errors, const std::string& line) {
    std::fprintf(errors, "%s\n", line.c_str());
    std::fflush(errors);
}

// The stop signal that is waiting, taken, or 0.
int StopPending(const sigset_t& stopSignals) {
    const timespec now{0, 0};
    for (;;) {
        const int signalNumber = sigtimedwait(&stopSignals, nullptr, &now);
        if (signalNumber == SIGINT || signalNumber == SIGTERM) {
            return signalNumber;
        }
        if (signalNumber < 0) {
            return 0;  // none waiting; a run-ended signal left over is taken and dropped
        }
    }
}

// Waits for the run to end; the stop signal that ended it, or 0.
int WaitForRun(CHarvestRun& run, CConsoleFrontEnd& frontEnd, const CliOptions& options,
               const sigset_t& stopSignals) {
    int stopped = 0;
    constexpr auto kPoll =
        std::chrono::duration_cast<std::chrono::nanoseconds>(kProgressRedrawInterval / 2);
    while (run.GetRunState() != RUN_STATE_IDLE) {
        frontEnd.ShowProgress(ProgressOf(run, options));
        // The end of a run wakes this wait; the limit only paces the status line.
        const timespec poll{0, static_cast<long>(kPoll.count())};
        const int signalNumber = sigtimedwait(&stopSignals, nullptr, &poll);
        if (signalNumber == SIGINT || signalNumber == SIGTERM) {
            stopped = signalNumber;
            run.FinishRun();
        }
    }
    return stopped;
}

// Whether an engine the run was asked for ended short (exit_status.h).
bool RunEndedShort(const CHarvestRun& run, const CliOptions& options) {
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineTally& tally = run.m_clsTally[engine];
        if (options.engines[engine] &&
            EngineEndedShort({tally.end.load(), tally.saved.load(), tally.failed.load()})) {
            return true;
        }
    }
    return false;
}

// Says which keywords of the list a stop left out, one a line after a line that counts them.
void SayNotRun(std::FILE* errors, const std::vector<CStringW>& keywords, std::size_t next) {
    if (next >= keywords.size()) {
        return;
    }
    Say(errors, CliFormat(kStopLeftOutText, keywords.size() - next));
    for (std::size_t index = next; index < keywords.size(); ++index) {
        Say(errors, Shown(keywords[index]));
    }
}

// kResumeTooLargeText names the bound.
static_assert(kMaxManifestBytes == 256ULL << 20);

enum class Preparation { kHarvest, kSkip, kStop };

// Sets run.m_clsResumption for `keyword` as --resume finds it: kSkip when the keyword is not to
// be harvested, kStop when a stop signal came while its manifest was read (*stopSignal is then
// that signal).
Preparation PrepareResumption(CHarvestRun& run, const CliOptions& options, const CStringW& keyword,
                              const sigset_t& stopSignals, std::FILE* errors, int* stopSignal) {
    RunResumption resumption;
    std::size_t badLine = 0;
    const ResumeFinding finding =
        FindResumption(options.folder, keyword, &resumption, &badLine, [&stopSignals, stopSignal] {
            if (const int taken = StopPending(stopSignals)) {
                *stopSignal = taken;
            }
            return *stopSignal != 0;
        });
    const CStringW runFolder = BuildRunFolder(options.folder, keyword, resumption.time);
    CStringW manifest = runFolder;
    manifest += WideOfUtf8(kManifestFileName);
    const auto say = [&](const char* text, const CStringW& path) {
        Say(errors, CliFormat(text, Shown(keyword).c_str(), Shown(path).c_str()));
    };
    switch (finding) {
        case ResumeFinding::kResumed:
            run.m_clsResumption = std::move(resumption);
            return Preparation::kHarvest;
        case ResumeFinding::kNoRunYet:
            return Preparation::kHarvest;
        case ResumeFinding::kNoManifest:
            say(kResumeNoManifestText, manifest);
            return Preparation::kHarvest;
        case ResumeFinding::kUnreadable:
            say(kResumeUnreadableText, manifest);
            return Preparation::kSkip;
        case ResumeFinding::kCorrupt:
            Say(errors, CliFormat(kResumeCorruptText, Shown(keyword).c_str(),
                                  Shown(manifest).c_str(), badLine));
            return Preparation::kSkip;
        case ResumeFinding::kNotRegular:
            say(kResumeNotRegularText, manifest);
            return Preparation::kSkip;
        case ResumeFinding::kTooLarge:
            say(kResumeTooLargeText, manifest);
            return Preparation::kSkip;
        case ResumeFinding::kNotOwned:
            say(kResumeNotOwnedText, runFolder);
            return Preparation::kSkip;
        case ResumeFinding::kStopped:
            return Preparation::kStop;
    }
    return Preparation::kSkip;
}

}  // namespace

bool KeywordsToHarvest(const CliOptions& options, std::vector<CStringW>* keywords,
                       std::string* error, std::vector<std::string>* notes) {
    keywords->clear();
    if (!options.keywordsFile) {
        keywords->push_back(options.keyword);
        return true;
    }
    std::vector<ListedKeyword> listed;
    if (!ReadKeywordList(*options.keywordsFile, &listed, error)) {
        return false;
    }
    // The same keyword twice would harvest the same pictures twice, into a second run folder;
    // only its first line counts, before the shares are taken, so that no two machines run it.
    std::map<std::string, std::size_t> firstLine;
    std::vector<ListedKeyword> once;
    for (const ListedKeyword& keyword : listed) {
        const auto [first, isNew] = firstLine.try_emplace(keyword.text, keyword.line);
        if (!isNew) {
            notes->push_back(CliFormat(kRepeatedKeywordText, keyword.line,
                                       Shown(WideOfUtf8(keyword.text)).c_str(), first->second));
            continue;
        }
        once.push_back(keyword);
    }
    if (options.shard) {
        once = KeywordsOfShard(once, *options.shard);
    }
    for (const ListedKeyword& keyword : once) {
        keywords->push_back(WideOfUtf8(keyword.text));
    }
    return true;
}

PictureSetRules PictureSetRulesOf(const CliOptions& options) {
    PictureSetRules rules;
    rules.maxSaved = options.maxPictures;
    rules.minWidth = options.minWidth;
    rules.minHeight = options.minHeight;
    rules.minBytes = options.minBytes;
    rules.dedup = options.dedup;
    rules.manifest = options.manifest;
    rules.retries = options.retries;
    rules.hostDelay = options.hostDelay;
    rules.pictureLines = !options.quiet;
    rules.dryRun = options.dryRun;
    rules.summaryOfAskedEnginesOnly = true;
    rules.verify = options.verify;
    rules.nearDistance = options.nearDistance;
    rules.ignoreOptOut = options.ignoreOptOut;
    rules.archive = options.archive;
    return rules;
}

EngineProgressTable ProgressOf(const CHarvestRun& run, const CliOptions& options) {
    EngineProgressTable table{};
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineTally& tally = run.m_clsTally[engine];
        table[engine] = {options.engines[engine], tally.pagesFetched.load(), tally.saved.load(),
                         tally.failed.load(), tally.duplicates.load()};
    }
    return table;
}

int HarvestKeywords(CHarvestRun& run, CConsoleFrontEnd& frontEnd, const CliOptions& options,
                    const std::vector<CStringW>& keywords, const sigset_t& stopSignals,
                    std::FILE* errors) {
    int status = kExitDone;
    for (std::size_t index = 0; index < keywords.size(); ++index) {
        const CStringW& keyword = keywords[index];
        // A stop between two runs is a stop of them all.
        if (const int stop = StopPending(stopSignals)) {
            SayNotRun(errors, keywords, index);
            return ExitStatusOfSignal(stop);
        }
        run.m_clsResumption.reset();
        if (options.resume) {
            int stop = 0;
            const Preparation preparation =
                PrepareResumption(run, options, keyword, stopSignals, errors, &stop);
            if (preparation == Preparation::kStop) {
                SayNotRun(errors, keywords, index);
                return ExitStatusOfSignal(stop);
            }
            if (preparation == Preparation::kSkip) {
                status = kExitShort;
                continue;
            }
        }
        frontEnd.SetProgressHeading(
            CProgressLine::KeywordHeading(Shown(keyword), index + 1, keywords.size()));
        run.m_strKeyword = keyword;
        run.m_strSavePath = options.folder;
        run.StartRun();
        const int stop = WaitForRun(run, frontEnd, options, stopSignals);
        if (stop != 0) {
            SayNotRun(errors, keywords, index + 1);
            return ExitStatusOfSignal(stop);
        }
        if (RunEndedShort(run, options)) {
            status = kExitShort;
        }
    }
    return status;
}

}  // namespace quillmoth
