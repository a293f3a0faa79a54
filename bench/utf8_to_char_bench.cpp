// SPDX-License-Identifier: MIT
// UTF8ToChar on a 3 MB result page against glibc iconv converting the same bytes straight to
// the ANSI code page, in the same run. Prints MB/s of both and their ratio.

#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/best_of.h"
#include "brasswick.h"
#include "platform/code_page.h"

using namespace platform;

namespace {

// JSON records shaped like an engine's result page; about a third of the bytes Chinese.
std::string MakePage(std::size_t bytes) {
    static const char* const kTitles[] = {
        "\xE6\xA0\x91\xE8\x8E\x93\xE6\xB4\xBE\xE5\xBC\x80\xE5\x8F\x91\xE6\x9D\xBF",
        "\xE9\xAB\x98\xE6\xB8\x85\xE5\xA3\x81\xE7\xBA\xB8\xE5\x9B\xBE\xE7\x89\x87",
        "\xE5\x8C\x97\xE4\xBA\xAC\xE5\xA4\xA9\xE5\xAE\x89\xE9\x97\xA8",
    };
    std::mt19937 rng(7);
    std::string page = "{\"queryEnc\":\"%E6%A0%91\",\"data\":[";
    for (int i = 0; page.size() < bytes; ++i) {
        const char* title = kTitles[rng() % 3];
        page +=
            "{\"thumbURL\":\"https://img1.example.net/it/u=" + std::to_string(rng()) +
            ",fm=26&gp=0.jpg\",\"fromPageTitle\":\"" + title + "<strong>" + title +
            "</strong>\",\"objURL\":\"ippr_z2C$qAzdH3FAzdH3Fooo_z&e3Bftgw_z&e3Bv54_z&e3BvgAzdH3F" +
            std::to_string(i) + "\",\"width\":1024,\"height\":768,\"type\":\"jpg\",\"desc\":\"" +
            title + title + "\"},";
    }
    page += "{}]}";
    return page;
}

}  // namespace

int main() {
    const std::string page = MakePage(3 * 1000 * 1000);
    std::vector<char> out(2 * page.size());
    const int rounds = 15;

    DWORD count = 0;
    auto convertOurs = [&] {
        std::fill(out.begin(), out.end(), 0);
        count = 0;
        if (UTF8ToChar(page.data(), static_cast<DWORD>(page.size()), out.data(), &count) != 0) {
            std::fprintf(stderr, "UTF8ToChar failed\n");
            std::exit(1);
        }
    };
    std::size_t iconvBytes = 0;
    auto convertPeer = [&] {
        std::fill(out.begin(), out.end(), 0);
        iconv_t cd = iconv_open("GB18030", "UTF-8");
        char* in = const_cast<char*>(page.data());
        std::size_t inLeft = page.size();
        char* o = out.data();
        std::size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        iconv_close(cd);
        iconvBytes = out.size() - outLeft;
    };
    // Alternating rounds, so that a machine whose speed drifts during the run treats both alike.
    double ours = 1e9;
    double peer = 1e9;
    for (int round = 0; round < rounds; ++round) {
        ours = std::min(ours, BestSeconds(1, convertOurs));
        peer = std::min(peer, BestSeconds(1, convertPeer));
    }

    if (count != iconvBytes) {
        std::fprintf(stderr, "results differ: %u vs %zu bytes\n", count, iconvBytes);
        return 1;
    }
    const double mb = static_cast<double>(page.size()) / 1e6;
    std::printf("page: %.1f MB UTF-8 -> %s\n", mb, AnsiCodePageName());
    std::printf("UTF8ToChar: %.1f MB/s\n", mb / ours);
    std::printf("iconv:      %.1f MB/s\n", mb / peer);
    std::printf("ratio (UTF8ToChar / iconv): %.2f (goal >= 0.75)\n", peer / ours);
    return 0;
}
