// SPDX-License-Identifier: MIT
// Running other programs within a time limit. The started programs are direct children; the
// process stand-in reaps those left running once they end.

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "brasswick.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/deadline.h"
#include "platform/pipe.h"
#include "platform/process.h"

using platform::CChildProcess;
using platform::CHILD_STDIO_INHERIT;
using platform::CHILD_STDIO_NULL;
using platform::CHILD_STDIO_OUTPUT_TO_PIPE;
using platform::CP_UTF8;
using platform::CPipe;
using platform::CProcessStartup;
using platform::CreateAnonymousPipe;
using platform::ENUM_PIPE_READ;
using platform::MultiByteToWideChar;
using platform::PIPE_READ_DATA;
using platform::PIPE_READ_END;
using platform::ReadPipeWithin;
using platform::SplitCommandLine;
using platform::WideCharToMultiByte;

namespace {

constexpr std::size_t kPipeChunkBytes = 10240;
constexpr int kPauseAfterChunkMs = 50;
// How long a command whose output has ended may take to exit before it is left to end alone.
constexpr int kExitGraceMs = 250;

// Lines that a development tool's server prints on its first start and that no caller wants in
// the answer of the command.
constexpr std::string_view kOutputNoise[] = {
    "* daemon not running. starting it now on port 5037 *",
    "* daemon not running. starting it now *",
    "* daemon started successfully *",
};

std::string ToSystemText(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr,
                            nullptr);
    }
    return result;
}

std::u16string FromSystemText(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::u16string result(static_cast<std::size_t>(units > 0 ? units : 0), u'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), units);
    }
    return result;
}

void RemoveAll(std::string& text, std::string_view noise) {
    std::string kept;
    std::size_t from = 0;
    for (std::size_t at = text.find(noise); at != std::string::npos; at = text.find(noise, from)) {
        kept.append(text, from, at - from);
        from = at + noise.size();
    }
    if (from != 0) {
        kept.append(text, from, std::string::npos);
        text = std::move(kept);
    }
}

std::string_view TrimBlanksAndBreaks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

DWORD RunAndWait(const CProcessStartup& startup, DWORD timeout) {
    CChildProcess child;
    const DWORD started = CChildProcess::Start(startup, &child);
    if (started != ERROR_SUCCESS) {
        return started;
    }
    return child.Wait(timeout);
}

}  // namespace

DWORD RunCMD(CStringW& commandLine, DWORD timeout) {
    if (commandLine.IsEmpty()) {
        return ERROR_INVALID_PARAMETER;
    }
    CProcessStartup startup;
    for (const std::u16string& word : SplitCommandLine(commandLine.View())) {
        startup.arguments.push_back(ToSystemText(word));
    }
    if (startup.arguments.empty()) {
        return ERROR_FILE_NOT_FOUND;  // a blank command line names no program
    }
    startup.strProgram = startup.arguments.front();
    startup.bSearchPath = true;
    startup.nStdio = CHILD_STDIO_NULL;
    return RunAndWait(startup, timeout);
}

DWORD RunCmdWithPipe(const CStringW& command, CStringW* output, DWORD timeout) {
    if (command.IsEmpty() || output == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    CPipe pipe;
    DWORD status = CreateAnonymousPipe(&pipe);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    CProcessStartup startup;
    startup.strProgram = "/bin/sh";
    startup.arguments = {"/bin/sh", "-c", ToSystemText(command.View())};
    startup.nStdio = CHILD_STDIO_OUTPUT_TO_PIPE;
    startup.nOutputFd = pipe.clsWriteEnd.Get();
    CChildProcess child;
    status = CChildProcess::Start(startup, &child);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Only the child's copy may keep the pipe open, so that its end shows as the end of output.
    pipe.clsWriteEnd.Reset();

    const CDeadline deadline(timeout);
    std::string captured;
    std::vector<char> chunk(kPipeChunkBytes);
    bool ended = false;
    while (!deadline.HasPassed()) {
        std::size_t got = 0;
        const ENUM_PIPE_READ read =
            ReadPipeWithin(pipe.clsReadEnd.Get(), chunk.data(), chunk.size(), deadline, &got);
        if (read != PIPE_READ_DATA) {
            ended = read == PIPE_READ_END;
            break;
        }
        // A chunk counts as text up to its first zero byte.
        const std::size_t text = std::string_view(chunk.data(), got).find('\0');
        captured.append(chunk.data(), text == std::string_view::npos ? got : text);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(deadline.PollTimeoutAtMost(kPauseAfterChunkMs)));
    }
    if (ended) {
        // The command has closed its output and is most likely exiting: reap it now.
        (void)child.WaitUntil(
            CDeadline(static_cast<DWORD>(deadline.PollTimeoutAtMost(kExitGraceMs))));
    }

    for (std::string_view noise : kOutputNoise) {
        RemoveAll(captured, noise);
    }
    *output = CStringW(FromSystemText(TrimBlanksAndBreaks(captured)));
    return ERROR_SUCCESS;
}

DWORD RunCmdFile(const CStringW& programPath, DWORD timeout) {
    if (programPath.IsEmpty() || timeout == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    CProcessStartup startup;
    startup.strProgram = ToSystemText(programPath.View());
    startup.arguments = {startup.strProgram};
    startup.nStdio = CHILD_STDIO_INHERIT;
    return RunAndWait(startup, timeout);
}
