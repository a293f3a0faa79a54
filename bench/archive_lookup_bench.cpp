// SPDX-License-Identifier: MIT
// Near-duplicate look-up in the archive at 10k, 100k and 1M pictures: the banded index
// (CPictureArchive::NearestSaved: four 16-bit bands, the probes within floor(D / 4) bits, the
// candidates' true distance) against the peer that reads every saved hash and counts bits, in
// the same archive, for the default distance of 6 bits. Half the probes are near a stored
// hash (0 to 6 bits off), half are random. Also the run's in-memory index at the same sizes.
//
//   build/release/bin/bench_archive_lookup [FOLDER]   (FOLDER: where the archives are built,
//                                                     default $TMPDIR or /tmp)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/best_of.h"
#include "quillmoth/harvest/picture_archive/picture_archive.h"
#include "quillmoth/harvest/picture_quality/near_duplicate_index.h"
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"

namespace {

namespace fs = std::filesystem;
using quillmoth::ArchiveRecord;
using quillmoth::CPictureArchive;

constexpr int kDistance = 6;

std::uint64_t Near(std::uint64_t hash, std::mt19937_64& random) {
    const int flips = static_cast<int>(random() % (kDistance + 1));
    for (int i = 0; i < flips; ++i) {
        hash ^= 1ULL << (random() % 64);
    }
    return hash;
}

// The peer: every saved hash read and compared.
int ScanNearest(CPictureArchive& archive, std::uint64_t hash) {
    auto lock = archive.Lock();
    quillmoth::CSqliteStatement rows(archive.Database(),
                                     "SELECT phash FROM pictures WHERE status = 'saved'");
    int best = 65;
    while (rows.Step() == SQLITE_ROW) {
        best = std::min(best,
                        quillmoth::HashDistance(hash, static_cast<std::uint64_t>(rows.Integer(0))));
    }
    return best <= kDistance ? best : -1;
}

// "<prefix><number>", built in one buffer (GCC 12 misreads the operator+ of the two).
std::string Numbered(const char* prefix, long long number) {
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

// Moved in whole: GCC 12 at -O3 takes a short literal assigned in place for overlapping copies.
ArchiveRecord Prototype() {
    ArchiveRecord row;
    row.run = std::string("bench");
    row.keyword = std::string("k");
    row.engine = std::string("bing");
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(tmp != nullptr ? tmp : "/tmp");
    const fs::path folder = base / Numbered("bench-archive-", ::getpid());
    fs::create_directories(folder);
    std::printf("%-9s %14s %14s %10s %16s %12s\n", "pictures", "banded us", "scan us", "ratio",
                "in-memory us", "agree");
    for (const int count : {10000, 100000, 1000000}) {
        std::mt19937_64 random(static_cast<std::uint64_t>(count));
        std::string error;
        auto archive = CPictureArchive::Open(folder / Numbered("archive-", count), &error);
        if (archive == nullptr) {
            std::fprintf(stderr, "archive: %s\n", error.c_str());
            return 1;
        }
        std::vector<std::uint64_t> hashes;
        quillmoth::CNearDuplicateIndex memory;
        const ArchiveRecord prototype = Prototype();
        const bool built = archive->InTransaction([&] {
            for (int i = 0; i < count; ++i) {
                ArchiveRecord row = prototype;
                row.index = i;
                row.url = Numbered("http://p.example/", i);
                row.linkKey = row.url;
                row.status = quillmoth::kArchiveSavedStatus;
                row.perceptualHash = random();
                hashes.push_back(*row.perceptualHash);
                memory.Add(static_cast<std::uint32_t>(i), *row.perceptualHash);
                if (!archive->Add(row)) {
                    return false;
                }
            }
            return true;
        });
        if (!built) {
            std::fprintf(stderr, "could not build the archive of %d\n", count);
            return 1;
        }
        std::vector<std::uint64_t> probes;
        for (int i = 0; i < 400; ++i) {
            probes.push_back(i % 2 == 0 ? Near(hashes[random() % hashes.size()], random)
                                        : random());
        }
        int agree = 0;
        const int scans = count >= 1000000 ? 10 : 40;
        for (int i = 0; i < scans; ++i) {
            const auto banded = archive->NearestSaved(probes[static_cast<std::size_t>(i)],
                                                      kDistance, "another run");
            agree += (banded ? banded->distance : -1) ==
                             ScanNearest(*archive, probes[static_cast<std::size_t>(i)])
                         ? 1
                         : 0;
        }
        const double banded =
            BestSeconds(3,
                        [&] {
                            for (const std::uint64_t probe : probes) {
                                (void)archive->NearestSaved(probe, kDistance, "another run");
                            }
                        }) /
            static_cast<double>(probes.size());
        const double scan =
            BestSeconds(3,
                        [&] {
                            for (int i = 0; i < scans; ++i) {
                                (void)ScanNearest(*archive, probes[static_cast<std::size_t>(i)]);
                            }
                        }) /
            scans;
        const double inMemory = BestSeconds(3,
                                            [&] {
                                                for (const std::uint64_t probe : probes) {
                                                    (void)memory.Nearest(probe, kDistance);
                                                }
                                            }) /
                                static_cast<double>(probes.size());
        std::printf("%-9d %14.1f %14.1f %10.4f %16.2f %9d/%d\n", count, banded * 1e6, scan * 1e6,
                    banded / scan, inMemory * 1e6, agree, scans);
        std::fflush(stdout);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
