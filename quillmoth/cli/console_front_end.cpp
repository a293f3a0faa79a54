// SPDX-License-Identifier: MIT
#include "quillmoth/cli/console_front_end.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "brasswick.h"

namespace quillmoth {

CConsoleFrontEnd::CConsoleFrontEnd(const CliOptions& options, std::FILE* out) : m_pOut(out) {
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        m_bEngines[engine] = options.engines[engine];
    }
}

// The view of a console only grows: a run's first line begins its output.
void CConsoleFrontEnd::ResetLogView(const CStringW& text) {
    Write(text);
}

void CConsoleFrontEnd::AppendLogView(const CStringW& text) {
    Write(text);
}

// The end is the last thing a finish tells: the waiting main thread is woken at once instead
// of at its next poll.
void CConsoleFrontEnd::OnRunState(const RunState& state) {
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        m_bRunGoesOn = state.phase == RunPhase::kRunning;
        if (!m_bRunGoesOn && m_pProgress != nullptr) {
            m_pProgress->Erase();
        }
    }
    if (state.phase == RunPhase::kEnded) {
        (void)kill(getpid(), kRunEndedSignal);
    }
}

bool CConsoleFrontEnd::IsEngineTicked(ENUM_SEARCH_ENGINE engine) {
    return m_bEngines[engine];
}

void CConsoleFrontEnd::WaitUntil(const std::function<bool()>& ended) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    while (!ended()) {
        if (!m_fnStopSignal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const timespec poll{0, 5 * 1000 * 1000};
        const int signalNumber = sigtimedwait(&stopSignals, nullptr, &poll);
        if (signalNumber == SIGINT || signalNumber == SIGTERM) {
            m_fnStopSignal();
        }
    }
}

void CConsoleFrontEnd::OnStopSignal(std::function<void()> handler) {
    m_fnStopSignal = std::move(handler);
}

void CConsoleFrontEnd::ShowProgressOn(CProgressLine* line, bool sharesTerminal) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_pProgress = line;
    m_bSharesTerminal = sharesTerminal;
}

void CConsoleFrontEnd::SetProgressHeading(std::string heading) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_pProgress != nullptr) {
        m_pProgress->SetHeading(std::move(heading));
    }
}

void CConsoleFrontEnd::ShowProgress(const EngineProgressTable& engines) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_pProgress != nullptr && m_bRunGoesOn) {
        m_pProgress->Update(engines);
    }
}

void CConsoleFrontEnd::Write(const CStringW& text) {
    // Every CR LF becomes a newline; a lone CR or LF stays as it is.
    const std::u16string_view view = text.View();
    CStringW lines;
    lines.Str().reserve(view.size());
    for (std::size_t index = 0; index < view.size(); ++index) {
        if (view[index] == u'\r' && index + 1 < view.size() && view[index + 1] == u'\n') {
            continue;
        }
        lines.Str().push_back(view[index]);
    }
    CStringA utf8;
    if (WideCharToUTF8String(lines, &utf8) != ERROR_SUCCESS) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_outputMutex);
    const bool lineInTheWay = m_pProgress != nullptr && m_bSharesTerminal;
    if (lineInTheWay) {
        m_pProgress->Erase();
    }
    // A closed or full stdout must not stop the harvest: the pictures are the real output.
    (void)std::fwrite(utf8.GetString(), 1, static_cast<std::size_t>(utf8.GetLength()), m_pOut);
    (void)std::fflush(m_pOut);
    if (lineInTheWay && m_bRunGoesOn) {
        m_pProgress->DrawIfDue();
    }
}

}  // namespace quillmoth
