// SPDX-License-Identifier: MIT
// GetDirectorySize on a tree of 200 folders of 50 files each against nftw (the C library's own
// physical walk, lstat per entry) summing the same sizes, alternating rounds in the same run.
// Prints entries per second of both and their ratio.

#include <ftw.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "brasswick.h"
#include "platform/code_page.h"

using namespace platform;

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 50;
constexpr int kRounds = 7;

// The nftw callback gets no pointer from its caller, so the sum has to travel through a global.
std::uint64_t g_nftwTotal = 0;

// Adds the size of each entry that is not a directory, since the expected total counts file bytes
// alone. Returning 0 keeps nftw walking; any other value would end the walk early.
int AddEntry(const char* /*path*/, const struct stat* info, int type, struct FTW* /*where*/) {
    if (type != FTW_D && type != FTW_DP) {
        g_nftwTotal += static_cast<std::uint64_t>(info->st_size);
    }
    return 0;
}

template <typename F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

std::u16string Wide(const std::string& text) {
    // UTF-8 never needs more UTF-16 units than it has bytes, so this size plus the terminator is
    // enough: "相册" is 6 bytes but 2 units.
    std::u16string wide(text.size() + 1, u'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(),
                                          static_cast<int>(wide.size()));
    // With length -1 the returned count includes the terminating zero, which is dropped here; a
    // failed conversion returns 0 and gives an empty string.
    wide.resize(units > 0 ? static_cast<std::size_t>(units - 1) : 0);
    return wide;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/bench-dirsize-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    std::uint64_t expected = 0;
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::filesystem::path dir = root / ("相册_" + std::to_string(folder));
        std::filesystem::create_directories(dir);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            // Sizes differ by place: file 10 of folder 3 holds 13 bytes, and the whole tree
            // 1,240,000. The temporary stream closes at the end of the statement, so the bytes are
            // written before anything is measured.
            std::ofstream(dir / ("picture_" + std::to_string(file) + ".jpg"))
                << std::string(static_cast<std::size_t>(file + folder), 'x');
            expected += static_cast<std::uint64_t>(file + folder);
        }
    }
    const std::u16string wideRoot = Wide(root.string());
    double ours = 1e9;
    double peer = 1e9;
    bool agree = true;
    for (int round = 0; round < kRounds; ++round) {
        std::uint64_t size = 0;
        DWORD status = ERROR_SUCCESS;
        ours = std::min(ours, Seconds([&] { status = GetDirectorySize(wideRoot.c_str(), &size); }));
        agree = agree && status == ERROR_SUCCESS && size == expected;
        // Without this reset the second round would report twice the expected total.
        g_nftwTotal = 0;
        peer = std::min(peer, Seconds([&] { nftw(root.c_str(), AddEntry, 64, FTW_PHYS); }));
        agree = agree && g_nftwTotal == expected;
    }
    std::filesystem::remove_all(root);
    // 200 * 51 = 10,200 entries: each folder counts along with its files, the root does not.
    const double entries = kFolders * (kFilesPerFolder + 1.0);
    // The ratio divides nftw's best time by ours, so above 1 means GetDirectorySize was faster.
    std::printf(
        "GetDirectorySize: %.0f entries/s\nnftw:             %.0f entries/s\n"
        "ratio %.2f%s\n",
        entries / ours, entries / peer, peer / ours, agree ? "" : " (TOTALS DISAGREE)");
    return agree ? 0 : 1;
}
