// SPDX-License-Identifier: MIT
// Raw samples behind a RIFF/WAVE header. The file is built beside its target under a temporary
// name and renamed into place only when complete, so that a failure never leaves a WAV file
// whose header lies about its samples, and an existing file is replaced whole or not at all.

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "brasswick.h"
#include "platform/code_page.h"

using platform::CP_ACP;
using platform::CP_UTF8;
using platform::MultiByteToWideChar;
using platform::WideCharToMultiByte;

namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kCopyChunkBytes = 4096;
// The result is a signed 32-bit count; the header's own limit (2^32 - 37) is higher.
constexpr std::uint64_t kMaxDataBytes = 0x7FFFFFFFu;

constexpr std::uint32_t kSampleRate = 8000;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
// Sample rate x block align, so that players compute the right duration.
constexpr std::uint32_t kByteRate = kSampleRate * kBlockAlign;

struct CStreamCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CStreamHandle = std::unique_ptr<std::FILE, CStreamCloser>;

void PutLittleEndian(unsigned char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::array<unsigned char, kHeaderBytes> WavHeader(std::uint32_t dataBytes) {
    std::array<unsigned char, kHeaderBytes> header{};
    unsigned char* h = header.data();
    std::copy_n("RIFF", 4, h);
    PutLittleEndian(h + 4, dataBytes + 36, 4);
    std::copy_n("WAVEfmt ", 8, h + 8);
    PutLittleEndian(h + 16, 16, 4);
    PutLittleEndian(h + 20, 1, 2);  // linear PCM
    PutLittleEndian(h + 22, kChannels, 2);
    PutLittleEndian(h + 24, kSampleRate, 4);
    PutLittleEndian(h + 28, kByteRate, 4);
    PutLittleEndian(h + 32, kBlockAlign, 2);
    PutLittleEndian(h + 34, kBitsPerSample, 2);
    std::copy_n("data", 4, h + 36);
    PutLittleEndian(h + 40, dataBytes, 4);
    return header;
}

// A narrow (ANSI code page) path in the file system's encoding; empty for null or empty.
std::string SystemPath(const char* ansiPath) {
    if (ansiPath == nullptr || *ansiPath == '\0') {
        return {};
    }
    const int units = MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, wide.data(), units);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string path(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, path.data(), bytes, nullptr, nullptr);
    path.resize(static_cast<std::size_t>(bytes - 1));
    return path;
}

// The output under construction: removed unless it was moved into place.
class CPendingOutput {
  public:
    explicit CPendingOutput(std::string target) : m_strTarget(std::move(target)) {
        static std::atomic<unsigned> s_nextSerial{0};
        for (int attempt = 0; attempt < 100 && !m_clsFile; ++attempt) {
            m_strPath = m_strTarget + ".part" + std::to_string(s_nextSerial++);
            // "x": never open a file that is already there (another call's, or anything else);
            // "e": close-on-exec, so that no program started meanwhile inherits it.
            m_clsFile.reset(std::fopen(m_strPath.c_str(), "wb+xe"));
        }
        m_bCreated = m_clsFile != nullptr;
        if (m_bCreated) {
            // Unbuffered: every write's count tells at once whether the bytes reached the file.
            std::setvbuf(m_clsFile.get(), nullptr, _IONBF, 0);
        }
    }
    CPendingOutput(const CPendingOutput&) = delete;
    CPendingOutput& operator=(const CPendingOutput&) = delete;
    ~CPendingOutput() {
        m_clsFile.reset();
        if (m_bCreated && !m_bPlaced) {
            std::remove(m_strPath.c_str());
        }
    }

    std::FILE* File() const { return m_clsFile.get(); }

    // Closes the file and renames it over the target: 0, WAV_ERROR_REWRITE_HEADER when closing
    // reports that written bytes did not reach the file, WAV_ERROR_CREATE_OUTPUT when the target
    // cannot be replaced (a folder there, no rights on it).
    std::int32_t Place() {
        if (std::fclose(m_clsFile.release()) != 0) {
            return WAV_ERROR_REWRITE_HEADER;
        }
        if (std::rename(m_strPath.c_str(), m_strTarget.c_str()) != 0) {
            return WAV_ERROR_CREATE_OUTPUT;
        }
        m_bPlaced = true;
        return 0;
    }

  private:
    std::string m_strTarget;
    std::string m_strPath;
    CStreamHandle m_clsFile;
    bool m_bCreated = false;
    bool m_bPlaced = false;
};

}  // namespace

std::int32_t a_law_pcm_to_wav(const char* inputPath, const char* outputPath) {
    const std::string input = SystemPath(inputPath);
    CStreamHandle source(input.empty() ? nullptr : std::fopen(input.c_str(), "rbe"));
    if (!source) {
        return WAV_ERROR_OPEN_INPUT;
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(input, error) &&
        std::filesystem::file_size(input, error) > kMaxDataBytes && !error) {
        return WAV_ERROR_TOO_LARGE;  // refused before any output exists
    }
    const std::string output = SystemPath(outputPath);
    if (output.empty()) {
        return WAV_ERROR_CREATE_OUTPUT;
    }
    CPendingOutput pending(output);
    if (pending.File() == nullptr) {
        return WAV_ERROR_CREATE_OUTPUT;
    }
    if (std::fwrite(WavHeader(0).data(), 1, kHeaderBytes, pending.File()) != kHeaderBytes) {
        return WAV_ERROR_WRITE_HEADER;
    }

    std::uint64_t dataBytes = 0;
    std::array<unsigned char, kCopyChunkBytes> chunk;
    while (true) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), source.get());
        if (got > 0) {
            // An input that grows past the limit while it is copied is refused as well.
            if (dataBytes + got > kMaxDataBytes) {
                return WAV_ERROR_TOO_LARGE;
            }
            if (std::fwrite(chunk.data(), 1, got, pending.File()) != got) {
                return WAV_ERROR_COPY_SAMPLES;
            }
            dataBytes += got;
        }
        if (got < chunk.size()) {
            if (std::ferror(source.get())) {
                return WAV_ERROR_COPY_SAMPLES;  // a read error is no end of the samples
            }
            break;
        }
    }

    const auto header = WavHeader(static_cast<std::uint32_t>(dataBytes));
    if (std::fseek(pending.File(), 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, kHeaderBytes, pending.File()) != kHeaderBytes) {
        return WAV_ERROR_REWRITE_HEADER;
    }
    const std::int32_t placed = pending.Place();
    if (placed != 0) {
        return placed;
    }
    return static_cast<std::int32_t>(dataBytes);
}
