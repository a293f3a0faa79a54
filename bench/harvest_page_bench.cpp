// SPDX-License-Identifier: MIT
// The harvest of one 3 MB Baidu-format page (UTF-8 to ANSI conversion, the link pattern, link
// decoding and clean-up) against the pipeline `iconv -f UTF-8 -t GB18030 | grep -aoP` with the
// same pattern over the same bytes, whole process, in the same run. Prints milliseconds per page
// of both and their ratio (goal: at most 1.5).

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/best_of.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/page_formats/page_links.h"

using namespace quillmoth;

namespace {

// Records shaped like Baidu's resultjson pages: obfuscated objURL values, Chinese titles.
std::string MakePage(std::size_t bytes, int* links) {
    static const char* const kTitles[] = {"树莓派开发板", "高清壁纸图片", "北京天安门"};
    std::mt19937 rng(11);
    std::string page = R"({"queryEnc":"%E6%A0%91%E8%8E%93%E6%B4%BE","data":[)";
    *links = 0;
    while (page.size() < bytes) {
        const char* title = kTitles[rng() % 3];
        page +=
            R"({"thumbURL":"https://img1.example.net/it/u=)" + std::to_string(rng()) +
            R"(,fm=26&gp=0.jpg","fromPageTitle":")" + title + "<strong>" + title +
            R"(</strong>","objURL":"ippr_z2C$qAzdH3FAzdH3Fooo_z&e3Bftgw_z&e3Bv54_z&e3BvgAzdH3F)" +
            std::to_string(rng() % 100000) +
            R"(_z&e3B3r2","fromURL":"ippr_z2C$qAzdH3FAzdH3Fw","width":1024,"height":768,)" +
            R"("type":"jpg","hoverURL":"","desc":")" + title + title + R"("},)";
        ++*links;
    }
    page += "{}]}";
    return page;
}

int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
    int expected = 0;
    const std::string page = MakePage(3 * 1000 * 1000, &expected);
    const std::string path = "/tmp/quillmoth_harvest_page_bench_" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << page;
    const int rounds = 15;

    std::vector<BYTE> buffer(page.begin(), page.end());
    buffer.push_back(0);
    int found = 0;
    const EngineProfile& baidu = GetEngineProfile(SEARCH_ENGINE_BAIDU);
    const double ours = BestSeconds(rounds, [&] {
        found = 0;
        (void)ScanPageLinks(baidu, buffer.data(), static_cast<DWORD>(page.size()),
                            [&](const PageLink& link) {
                                found += link.link.GetLength() > 0 ? 1 : 0;
                                return true;
                            });
    });

    const std::string pipeline = "iconv -f UTF-8 -t GB18030 < " + path +
                                 " | grep -aoP '\"objURL\":\"(\\S*?)\"' | wc -l > " + path +
                                 ".count";
    const double peer = BestSeconds(rounds, [&] { (void)RunShell(pipeline); });
    int peerFound = 0;
    if (FILE* count = std::fopen((path + ".count").c_str(), "r")) {
        if (std::fscanf(count, "%d", &peerFound) != 1) {
            peerFound = -1;
        }
        std::fclose(count);
    }
    std::remove(path.c_str());
    std::remove((path + ".count").c_str());

    std::printf("page: %.1f MB, %d links (harvest found %d, pipeline %d)\n", page.size() / 1e6,
                expected, found, peerFound);
    std::printf("harvest:  %8.2f ms per page\n", ours * 1000);
    std::printf("pipeline: %8.2f ms per page (iconv | grep -aoP, whole process)\n", peer * 1000);
    std::printf("ratio harvest/pipeline: %.2f (goal <= 1.5)\n", ours / peer);
    return found == expected && peerFound == expected ? 0 : 1;
}
