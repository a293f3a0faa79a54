// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brasswick.h"
#include "testing/file_contents.h"
#include "testing/processes.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// Bytes that differ from position to position, so that a shifted or repeated block shows.
std::string Samples(std::size_t count) {
    std::string bytes(count, '\0');
    // The fixed seed gives the same bytes on every run, and a shorter text is a prefix of a longer
    // one.
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps (the lowest byte after 256), so
        // bits 16 to 23 are taken instead.
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

// Reads from the highest byte down: 8000 is stored as 40 1F 00 00, and value goes 0, 0, 0x1F,
// 0x1F40. The unsigned char cast keeps bytes from 0x80 up from being sign-extended over the higher
// bits, and at() throws when the text is too short.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// A command's output without its final line break.
std::string Answer(const std::string& command) {
    std::string text = testing_support::CommandOutput(command);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

class Wav : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/brasswick-wav-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern must be a writable array and
        // holds the real name only after the call.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Passes the path's bytes unchanged as ANSI text, which works for ASCII names; a test with
    // other names has to call the function directly.
    std::int32_t Convert(const fs::path& input, const fs::path& output) {
        return a_law_pcm_to_wav(input.c_str(), output.c_str());
    }
    // Names in the test folder, to see that nothing half-made stays behind.
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no specified order, so the names are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_folder;
};

TEST_F(Wav, HeaderAndSamples) {
    // 4095, 4096 and 4097 surround the copy chunk of 4096 bytes: one short read, a full read
    // followed by an empty one, and a full read followed by a single byte. Size 0 must still give
    // a complete header.
    const std::size_t sizes[] = {0, 1, 1000, 4095, 4096, 4097, 5000, 16000};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string samples = Samples(size);
        WriteFile(m_folder / "in.pcm", samples);
        ASSERT_EQ(Convert(m_folder / "in.pcm", m_folder / "out.wav"),
                  static_cast<std::int32_t>(size));
        const std::string wav = ReadFile(m_folder / "out.wav");
        ASSERT_EQ(wav.size(), 44 + size);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // The RIFF size counts what follows its own first 8 bytes: 44 - 8 = 36 header bytes plus
        // the samples, so 1036 for 1000.
        EXPECT_EQ(LittleEndian(wav, 4, 4), size + 36);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(LittleEndian(wav, 16, 4), 16u);
        EXPECT_EQ(LittleEndian(wav, 20, 2), 1u);  // linear PCM
        EXPECT_EQ(LittleEndian(wav, 22, 2), 1u);  // mono
        EXPECT_EQ(LittleEndian(wav, 24, 4), 8000u);
        EXPECT_EQ(LittleEndian(wav, 28, 4), 8000u * 2);  // sample rate x block align
        EXPECT_EQ(LittleEndian(wav, 32, 2), 2u);
        EXPECT_EQ(LittleEndian(wav, 34, 2), 16u);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(LittleEndian(wav, 40, 4), size);
        EXPECT_TRUE(wav.compare(44, std::string::npos, samples) == 0);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"in.pcm", "out.wav"}));
    }
}

TEST_F(Wav, ARealReaderAgrees) {
    ASSERT_FALSE(Answer("command -v soxi").empty()) << "soxi (Debian's sox) is needed";
    // All sizes are even because a sample takes two bytes and the sample count below is size / 2.
    const std::size_t sizes[] = {1000, 5000, 16000, 48000};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        WriteFile(m_folder / "in.pcm", Samples(size));
        ASSERT_EQ(Convert(m_folder / "in.pcm", m_folder / "out.wav"),
                  static_cast<std::int32_t>(size));
        const std::string file = (m_folder / "out.wav").string();
        EXPECT_EQ(Answer("soxi -t " + file), "wav");
        EXPECT_EQ(Answer("soxi -r " + file), "8000");
        EXPECT_EQ(Answer("soxi -c " + file), "1");
        EXPECT_EQ(Answer("soxi -b " + file), "16");
        EXPECT_EQ(Answer("soxi -e " + file), "Signed Integer PCM");
        EXPECT_EQ(Answer("soxi -s " + file), std::to_string(size / 2));
        // Duration from the data size: bytes / (8000 samples x 2 bytes) seconds.
        char expected[32];
        // For 1000 bytes this is 1000 / 16000, written as 0.062500.
        std::snprintf(expected, sizeof expected, "%.6f", static_cast<double>(size) / 16000.0);
        EXPECT_EQ(Answer("soxi -D " + file), expected);
    }
}

// The old file is longer than the new one, so a tail left from it would show as a size above 1044.
TEST_F(Wav, ExistingOutputIsReplaced) {
    WriteFile(m_folder / "out.wav", Samples(10000));
    WriteFile(m_folder / "in.pcm", Samples(1000));
    ASSERT_EQ(Convert(m_folder / "in.pcm", m_folder / "out.wav"), 1000);
    EXPECT_EQ(fs::file_size(m_folder / "out.wav"), 1044u);
}

// Works because the samples go to a separate file while the input is still open, and the rename
// comes after the last read. Opening the target for writing first would empty the input.
TEST_F(Wav, OutputOverItsOwnInputLosesNothing) {
    const std::string samples = Samples(3000);
    WriteFile(m_folder / "same.raw", samples);
    ASSERT_EQ(Convert(m_folder / "same.raw", m_folder / "same.raw"), 3000);
    const std::string wav = ReadFile(m_folder / "same.raw");
    ASSERT_EQ(wav.size(), 3044u);
    EXPECT_TRUE(wav.compare(44, std::string::npos, samples) == 0);
}

TEST_F(Wav, FailuresLeaveNoOutput) {
    const std::string before = "an existing output, untouched by a failure";
    WriteFile(m_folder / "keep.wav", before);
    WriteFile(m_folder / "in.pcm", Samples(100));
    // Serves as an output that a rename cannot replace and as an input that opens but cannot be
    // read.
    fs::create_directory(m_folder / "folder");
    struct Row {
        const char* name;
        std::string input;
        std::string output;
        std::int32_t expected;
    };
    const std::string folder = m_folder.string();
    const Row rows[] = {
        {"missing input", folder + "/missing.pcm", folder + "/new.wav", WAV_ERROR_OPEN_INPUT},
        {"missing input keeps the output", folder + "/missing.pcm", folder + "/keep.wav",
         WAV_ERROR_OPEN_INPUT},
        {"empty input path", "", folder + "/new.wav", WAV_ERROR_OPEN_INPUT},
        {"output folder missing", folder + "/in.pcm", folder + "/none/new.wav",
         WAV_ERROR_CREATE_OUTPUT},
        {"output is a folder", folder + "/in.pcm", folder + "/folder", WAV_ERROR_CREATE_OUTPUT},
        {"empty output path", folder + "/in.pcm", "", WAV_ERROR_CREATE_OUTPUT},
        {"input is a folder: the read fails", folder + "/folder", folder + "/keep.wav",
         WAV_ERROR_COPY_SAMPLES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row must leave the same three names, the old content of keep.wav and an empty
        // folder, whatever step it fails at.
        EXPECT_EQ(a_law_pcm_to_wav(row.input.c_str(), row.output.c_str()), row.expected);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "in.pcm", "keep.wav"}));
        EXPECT_EQ(ReadFile(m_folder / "keep.wav"), before);
        EXPECT_TRUE(fs::is_empty(m_folder / "folder"));
    }
    // Null paths cannot be held in the std::string rows, so they are tried separately.
    EXPECT_EQ(a_law_pcm_to_wav(nullptr, (m_folder / "new.wav").c_str()), WAV_ERROR_OPEN_INPUT);
    EXPECT_EQ(a_law_pcm_to_wav((m_folder / "in.pcm").c_str(), nullptr), WAV_ERROR_CREATE_OUTPUT);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "in.pcm", "keep.wav"}));
}

TEST_F(Wav, InputTooLargeForTheResultIsRefused) {
    // A sparse file of 2^31 bytes: one byte more than the result can count.
    const fs::path input = m_folder / "huge.pcm";
    WriteFile(input, "");
    // Extending the empty file sets its size without writing 2 GiB of data. The size check refuses
    // it before a temporary output is created.
    fs::resize_file(input, 0x80000000u);
    WriteFile(m_folder / "keep.wav", "old");
    EXPECT_EQ(Convert(input, m_folder / "keep.wav"), WAV_ERROR_TOO_LARGE);
    EXPECT_EQ(ReadFile(m_folder / "keep.wav"), "old");
    EXPECT_EQ(Convert(input, m_folder / "new.wav"), WAV_ERROR_TOO_LARGE);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"huge.pcm", "keep.wav"}));
}

TEST_F(Wav, WriteFailuresAreReportedNotHidden) {
    // A file-size limit makes writes fail at a chosen point, as a full disk would.
    struct Row {
        const char* name;
        rlim_t limit;
        std::int32_t expected;
    };
    // With 20 bytes the 44-byte header does not fit. With 2000 it does, and the first chunk of
    // samples is cut after 1956 bytes.
    const Row rows[] = {
        {"first header cut short", 20, WAV_ERROR_WRITE_HEADER},
        {"samples cut short", 2000, WAV_ERROR_COPY_SAMPLES},
    };
    // Written before the limit is lowered, since 5000 bytes would exceed it.
    WriteFile(m_folder / "in.pcm", Samples(5000));
    WriteFile(m_folder / "keep.wav", "old");
    struct sigaction ignore {};
    struct sigaction previous {};
    // The default action of SIGXFSZ ends the process; ignoring it lets the write fail with an
    // error that the converter can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rlimit limited = saved;
        // Only the soft limit is lowered, so the saved value can be set again without special
        // rights.
        limited.rlim_cur = row.limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The result is kept until the limit is restored, so that the checks and any test log are
        // not written under it.
        const std::int32_t result = Convert(m_folder / "in.pcm", m_folder / "keep.wav");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result, row.expected);
        EXPECT_EQ(ReadFile(m_folder / "keep.wav"), "old");
        EXPECT_EQ(Entries(), (std::vector<std::string>{"in.pcm", "keep.wav"}));
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
}

TEST_F(Wav, NarrowPathsAreAnsiText) {
    // 树莓派 in GB18030 (the default ANSI code page) is CA F7 DD AE C5 C9; on disk it is UTF-8.
    WriteFile(m_folder / "树莓派.pcm", Samples(300));
    const std::string folder = m_folder.string();
    const std::string input = folder + "/\xCA\xF7\xDD\xAE\xC5\xC9.pcm";
    const std::string output = folder + "/\xCA\xF7\xDD\xAE\xC5\xC9.wav";
    // Called directly, since Convert would pass the UTF-8 bytes of the path as if they were ANSI
    // text.
    EXPECT_EQ(a_law_pcm_to_wav(input.c_str(), output.c_str()), 300);
    EXPECT_EQ(fs::file_size(m_folder / "树莓派.wav"), 344u);
}

}  // namespace
