// SPDX-License-Identifier: MIT
#include "quillmoth/cli/exit_status.h"

namespace quillmoth {

bool EngineEndedShort(const EngineOutcome& outcome) {
    switch (outcome.end) {
        case CrawlEnd::kRefused:
        case CrawlEnd::kUnreachable:
        case CrawlEnd::kFolder:
        case CrawlEnd::kNumbers:  // its picture numbers ran out before its results did
            return true;
        case CrawlEnd::kMax:
        case CrawlEnd::kDry:
        case CrawlEnd::kStopped:
            break;
    }
    return outcome.saved == 0 && outcome.failed > 0;
}

int ExitStatusOfSignal(int signalNumber) {
    return 128 + signalNumber;
}

}  // namespace quillmoth
