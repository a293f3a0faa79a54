// SPDX-License-Identifier: MIT
// The scan of an 8 MB result page for links, for each engine: a page shaped like the engine's
// results against a crafted page of the same size, one run without blanks that repeats the
// pattern's opening text (what made the scan grow with the square of the page). Both go through
// ScanPageLinks (with the UTF-8 conversion where the engine has one), measured in alternating
// rounds, best of each. Prints milliseconds of both and their ratio (goal: at most 3).

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/best_of.h"
#include "quillmoth/harvest/engines/engine_profiles.h"
#include "quillmoth/harvest/page_formats/page_links.h"

using namespace quillmoth;

namespace {

constexpr std::size_t kPageBytes = 8 * 1000 * 1000;
constexpr int kRounds = 7;

const char* const kTitles[] = {"\xE6\xA0\x91\xE8\x8E\x93\xE6\xB4\xBE",
                               "\xE9\xAB\x98\xE6\xB8\x85\xE5\xA3\x81\xE7\xBA\xB8",
                               "\xE5\x8C\x97\xE4\xBA\xAC"};

// One result in the engine's own format (as the engine simulator writes them), its picture
// link numbered `index`.
std::string Result(ENUM_SEARCH_ENGINE engine, std::mt19937& rng, int index) {
    const std::string title = kTitles[rng() % 3];
    const std::string number = std::to_string(index);
    const std::string token = std::to_string(rng());
    switch (engine) {
        case SEARCH_ENGINE_BAIDU:
            return R"({"thumbURL":"https://img1.example.net/it/u=)" + token +
                   R"(,fm=26&gp=0.jpg","fromPageTitle":")" + title + "<strong>" + title +
                   R"(</strong>","objURL":"ippr_z2C$qAzdH3FAzdH3Fooo_z&e3Bftgw_z&e3BvgAzdH3F)" +
                   number + R"(_z&e3B3r2","fromURL":"ippr_z2C$qAzdH3FAzdH3Fw","width":1024,)" +
                   R"("height":768,"type":"jpg","desc":")" + title + R"("},)";
        case SEARCH_ENGINE_BING:
            return R"(<li data-idx=")" + number +
                   R"("><div class="imgpt"><a class="iusc" style="height:180px;width:240px" )"
                   R"(m="{ns:&quot;images.1_4&quot;,k:&quot;5001&quot;,mid:&quot;)" +
                   token + R"(&quot;,surl:&quot;http://s.example.net/source/)" + number +
                   R"(&quot;,imgurl:&quot;http://img.example.net/pic/bing/)" + number +
                   R"(.jpg&quot;,ow:&quot;640&quot;,docid:&quot;)" + token +
                   R"(&quot;,oh:&quot;480&quot;}" href="/images/search?view=detailv2"><img )"
                   R"(class="mimg" src="http://t.example.net/thumb/)" +
                   number + R"(.jpg" alt=")" + title + R"("></a></div></li>)" + "\n";
        case SEARCH_ENGINE_SOGOU:
            return R"({"thumbUrl":"http:\/\/t.example.net\/thumb\/)" + number +
                   R"(.jpg","pic_url":"http:\/\/img.example.net\/pic\/sogou\/)" + number +
                   R"(.jpg","similarUrlFirst":"http:\/\/s.example.net\/similar\/)" + token +
                   R"(","title":")" + "\xCA\xF7\xDD\xAE\xC5\xC9" +
                   R"(","width":640,"height":480},)";
        case SEARCH_ENGINE_360:
            return R"({"id":")" + token + R"(","index":)" + number + R"(,"title":")" + title +
                   R"(","width":"640","height":"480","imgtype":"JPEG","link":"http:\/\/)"
                   R"(s.example.net\/source\/)" +
                   number + R"(","img":"http:\/\/img.example.net\/pic\/360\/)" + number +
                   R"(.jpg","thumb":"http:\/\/t.example.net\/thumb\/)" + number + R"(.jpg"},)";
    }
    return {};
}

std::string NormalPage(ENUM_SEARCH_ENGINE engine, int* links) {
    std::mt19937 rng(11 + engine);
    std::string page;
    *links = 0;
    while (page.size() < kPageBytes) {
        page += Result(engine, rng, ++*links);
    }
    return page;
}

// The pattern's text up to its first "\S" run, unescaped: what every match opens with.
std::string Opening(const char* pattern) {
    std::string opening;
    for (const char* at = pattern; *at != 0 && *at != '(' && !(at[0] == '\\' && at[1] == 'S');
         ++at) {
        if (*at == '\\') {
            ++at;
        }
        opening += *at;
    }
    return opening;
}

std::string CraftedPage(ENUM_SEARCH_ENGINE engine) {
    const std::string opening = Opening(GetEngineProfile(engine).linkPattern);
    std::string page;
    page.reserve(kPageBytes + opening.size());
    while (page.size() < kPageBytes) {
        page += opening;
    }
    page.resize(kPageBytes);
    return page;
}

int Scan(const EngineProfile& profile, const std::vector<BYTE>& page) {
    int links = 0;
    (void)ScanPageLinks(profile, page.data(), static_cast<DWORD>(page.size() - 1),
                        [&](const PageLink& link) {
                            links += link.link.GetLength() >= 0 ? 1 : 0;
                            return true;
                        });
    return links;
}

std::vector<BYTE> Buffer(const std::string& page) {
    std::vector<BYTE> buffer(page.begin(), page.end());
    buffer.push_back(0);  // the fetcher's zero byte behind the body
    return buffer;
}

}  // namespace

int main() {
    static const char* const kNames[] = {"baidu", "bing", "sogou", "360"};
    bool ok = true;
    std::printf("%-6s %12s %12s %8s %10s %10s\n", "engine", "normal ms", "crafted ms", "ratio",
                "links", "crafted");
    for (const ENUM_SEARCH_ENGINE engine : kAllEngines) {
        const EngineProfile& profile = GetEngineProfile(engine);
        int expected = 0;
        const std::vector<BYTE> normal = Buffer(NormalPage(engine, &expected));
        const std::vector<BYTE> crafted = Buffer(CraftedPage(engine));
        int normalLinks = 0;
        int craftedLinks = 0;
        double normalBest = 1e9;
        double craftedBest = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            normalBest =
                std::min(normalBest, BestSeconds(1, [&] { normalLinks = Scan(profile, normal); }));
            craftedBest = std::min(craftedBest,
                                   BestSeconds(1, [&] { craftedLinks = Scan(profile, crafted); }));
        }
        const double ratio = craftedBest / normalBest;
        std::printf("%-6s %12.2f %12.2f %8.2f %10d %10d\n", kNames[engine], normalBest * 1000,
                    craftedBest * 1000, ratio, normalLinks, craftedLinks);
        ok = ok && normalLinks == expected && ratio <= 3.0;
    }
    std::printf("pages of %.1f MB; goal: crafted/normal at most 3\n", kPageBytes / 1e6);
    return ok ? 0 : 1;
}
