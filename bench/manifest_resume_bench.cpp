// SPDX-License-Identifier: MIT
// What --resume does with an earlier run's manifest (reading it, then reopening it to append,
// which cuts a torn last line off) for a manifest whose last line was torn after 5 MiB and after
// 40 MiB of one link. Both are measured in alternating rounds, best of each. Prints
// milliseconds of both and the ratio of the longer to the shorter (goal: at most 12, where
// 8 is the ratio of their lengths; a cost that grows with the square of the line gives 64).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bench/best_of.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"

namespace fs = std::filesystem;
using namespace quillmoth;

namespace {

constexpr int kRounds = 3;

// A run folder whose manifest holds one whole record and a last line torn after `bytes`.
void WriteTorn(const fs::path& folder, std::size_t bytes) {
    fs::create_directories(folder);
    ManifestRecord record;
    record.url = "http://img.example.net/1.jpg";
    std::ofstream out(folder / kManifestFileName, std::ios::binary | std::ios::trunc);
    out << ManifestLine(record) << "\n"
        << R"({"engine":"baidu","page":1,"index":2,"url":"http://img.example.net/)"
        << std::string(bytes, 'x');
}

// Reads the manifest and reopens it, as a resume does; the torn line is cut off on the way.
double Resume(const fs::path& folder, std::size_t bytes) {
    WriteTorn(folder, bytes);
    return BestSeconds(1, [&] {
        ManifestDigest digest;
        (void)ReadManifest(folder, &digest);
        std::error_code error;
        (void)CManifestWriter::Open(folder, &error);
    });
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "quillmoth_manifest_resume_bench";
    double shorter = 1e9;
    double longer = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        shorter = std::min(shorter, Resume(folder, 5u << 20));
        longer = std::min(longer, Resume(folder, 40u << 20));
    }
    fs::remove_all(folder);
    std::printf(
        "resume of a torn last line: 5 MiB %.1f ms, 40 MiB %.1f ms, ratio %.1f (goal: at "
        "most 12)\n",
        shorter * 1000, longer * 1000, longer / shorter);
    return longer / shorter <= 12 ? 0 : 1;
}
