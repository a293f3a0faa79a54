// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_archive/archive_merge.h"

#include <map>
#include <memory>

#include "quillmoth/harvest/picture_quality/near_duplicate_index.h"

namespace quillmoth {
namespace {

constexpr const char* kColumns =
    "archive, run, keyword, engine, idx, url, link_key, file, status, reason, sha256, phash, "
    "band0, band1, band2, band3, width, height, bytes, matched";

bool MergeOne(CPictureArchive& target, const std::filesystem::path& source, std::int64_t* added,
              std::string* error) {
    sqlite3* database = target.Database();
    {
        // Checks the source is an archive, on a connection of its own that never writes.
        std::string reason;
        sqlite3* opened = nullptr;
        const int result = sqlite3_open_v2(source.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
        SqliteDatabase check(opened);
        CSqliteStatement probe;
        if (result == SQLITE_OK) {
            probe =
                CSqliteStatement(opened, "SELECT value FROM archive_meta WHERE key = 'identity'");
        }
        if (result != SQLITE_OK || !probe.Valid() || probe.Step() != SQLITE_ROW) {
            *error = source.string() + ": " +
                     (opened != nullptr ? SqliteMessage(opened) : std::string("SQLite"));
            return false;
        }
    }
    CSqliteStatement attach(database, "ATTACH DATABASE ?1 AS merged_source");
    attach.Bind(1, std::string_view(source.native()));
    if (!attach.Valid() || !attach.Run()) {
        *error = source.string() + ": " + SqliteMessage(database);
        return false;
    }
    const std::string copy = std::string("INSERT OR IGNORE INTO main.pictures (") + kColumns +
                             ") SELECT " + kColumns + " FROM merged_source.pictures ORDER BY id";
    const int before = sqlite3_total_changes(database);
    const bool merged = target.InTransaction([&] { return ExecuteSql(database, copy.c_str()); });
    *added += sqlite3_total_changes(database) - before;
    if (!merged) {
        *error = source.string() + ": " + SqliteMessage(database);
    }
    (void)ExecuteSql(database, "DETACH DATABASE merged_source");
    return merged;
}

}  // namespace

bool MergeArchives(CPictureArchive& target, const std::vector<std::filesystem::path>& sources,
                   ArchiveMergeReport* report, std::string* error) {
    auto lock = target.Lock();
    for (const std::filesystem::path& source : sources) {
        if (!MergeOne(target, source, &report->rowsAdded, error)) {
            return false;
        }
    }
    return true;
}

std::vector<CrossArchiveDuplicate> CrossArchiveNearDuplicates(CPictureArchive& archive,
                                                              int maxDistance) {
    auto lock = archive.Lock();
    std::vector<CrossArchiveDuplicate> found;
    CSqliteStatement rows(archive.Database(),
                          "SELECT id, archive, phash, file FROM pictures "
                          "WHERE status = 'saved' AND phash IS NOT NULL ORDER BY id");
    if (!rows.Valid()) {
        return found;
    }
    // One index per archive of origin; a picture is looked up in the others' before it joins
    // its own, so each pair is found once, from its later picture.
    std::map<std::string, CNearDuplicateIndex> indexes;
    std::vector<std::string> files;
    while (rows.Step() == SQLITE_ROW) {
        const std::string origin = rows.Text(1);
        const auto hash = static_cast<std::uint64_t>(rows.Integer(2));
        const std::string file = rows.OptionalText(3).value_or(std::string());
        std::optional<CNearDuplicateIndex::Match> nearest;
        for (const auto& [other, index] : indexes) {
            if (other == origin) {
                continue;
            }
            const auto match = index.Nearest(hash, maxDistance);
            if (match && (!nearest || match->distance < nearest->distance)) {
                nearest = match;
            }
        }
        const auto position = static_cast<std::uint32_t>(files.size());
        files.push_back(file);
        if (nearest) {
            found.push_back({nearest->distance, files[nearest->id], file});
        }
        indexes[origin].Add(position, hash);
    }
    return found;
}

}  // namespace quillmoth
