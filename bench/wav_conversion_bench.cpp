// SPDX-License-Identifier: MIT
// a_law_pcm_to_wav on a 64 MiB sample file against a plain stdio copy of the same file through
// a 4096-byte buffer (the peer: what the conversion amounts to without its header and its
// build-beside-then-rename), in the same run. Prints MB/s of both and their ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/best_of.h"
#include "brasswick.h"

namespace {

bool StdioCopy(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in != nullptr && out != nullptr;
    std::vector<char> buffer(4096);
    while (ok) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        ok = std::fwrite(buffer.data(), 1, got, out) == got;
        if (got < buffer.size()) {
            break;
        }
    }
    if (in != nullptr) {
        std::fclose(in);
    }
    if (out != nullptr) {
        ok = std::fclose(out) == 0 && ok;
    }
    return ok;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/bench-wav-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const std::string input = (folder / "samples.pcm").string();
    const std::string output = (folder / "samples.wav").string();
    const std::string copy = (folder / "copy.pcm").string();
    const std::size_t bytes = 64u << 20;
    {
        std::string samples(bytes, '\0');
        for (std::size_t i = 0; i < bytes; ++i) {
            samples[i] = static_cast<char>(i * 2654435761u >> 13);
        }
        std::ofstream(input, std::ios::binary) << samples;
    }
    // Alternating rounds, best of each, so that a slow spell of the disk hits both alike.
    const int rounds = 9;
    std::int32_t result = 0;
    bool copied = false;
    double ours = 1e9;
    double peer = 1e9;
    for (int round = 0; round < rounds; ++round) {
        ours = std::min(ours, BestSeconds(1, [&] {
                            result = a_law_pcm_to_wav(input.c_str(), output.c_str());
                        }));
        peer = std::min(peer, BestSeconds(1, [&] { copied = StdioCopy(input, copy); }));
    }
    std::filesystem::remove_all(folder);
    if (result != static_cast<std::int32_t>(bytes) || !copied) {
        std::fprintf(stderr, "conversion %d or copy %d failed\n", result, copied ? 1 : 0);
        return 1;
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("a_law_pcm_to_wav: %.0f MB/s; stdio 4096-byte copy: %.0f MB/s; ratio %.2f\n",
                mb / ours, mb / peer, peer / ours);
    return 0;
}
