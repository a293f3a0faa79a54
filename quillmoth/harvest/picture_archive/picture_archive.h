// SPDX-License-Identifier: MIT
#pragma once
// The archive of pictures across runs, keywords and machines (--archive FILE): one SQLite
// database in which every picture a run decides is a row (keyword, engine, link, file, digest,
// perceptual hash, size, status), so that later runs, other keywords and other processes count
// the pictures saved before as seen.
//
// Several processes of one machine may share a file: it is kept in WAL mode (readers never wait
// for the writer) and every connection waits up to kArchiveBusyTimeout for another's write
// before giving up. A claim (InTransaction) is one write transaction from the look-up to the
// row added, so that two processes never both keep the same picture.
//
// Perceptual hashes are stored as their 64 bits in a signed integer and in four 16-bit bands,
// each with an index of the saved rows (hash_bands.h), for the near-duplicate look-up.
// Values reach SQLite only as bound parameters.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "quillmoth/harvest/picture_archive/sqlite_handles.h"

namespace quillmoth {

inline constexpr std::chrono::milliseconds kArchiveBusyTimeout{60000};
inline constexpr const char* kArchiveSavedStatus = "saved";

struct ArchiveRecord {
    std::string run;  // the run's key, unique across machines (NewArchiveRunKey)
    std::string keyword;
    std::string engine;  // engine_keys.h
    std::int32_t index = 0;
    std::string url;
    std::string linkKey;              // the link as the run compares links (NormaliseLink)
    std::optional<std::string> file;  // relative to the save folder, for a saved picture
    std::string status;               // the manifest's names (run_manifest.h)
    std::optional<std::string> reason;
    std::optional<std::string> sha256;  // hex
    std::optional<std::uint64_t> perceptualHash;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::uint64_t> bytes;
    std::optional<std::string> matched;  // the file it duplicates, relative to the save folder
};

struct ArchiveMatch {
    std::int64_t id = 0;
    std::optional<std::string> file;
    std::string keyword;
    int distance = 0;  // bits, for a near match
    std::uint64_t pixels = 0;
};

class CPictureArchive {
  public:
    // Opens the archive at `path`, creating it and its tables when there is none. Null, with
    // SQLite's reason in *error, when it cannot be opened, is no archive, or its place holds a
    // symbolic link.
    [[nodiscard]] static std::unique_ptr<CPictureArchive> Open(const std::filesystem::path& path,
                                                               std::string* error);

    CPictureArchive(const CPictureArchive&) = delete;
    CPictureArchive& operator=(const CPictureArchive&) = delete;

    // The random name this archive got when it was made, which its rows carry into merges.
    [[nodiscard]] const std::string& Identity() const { return m_strIdentity; }
    [[nodiscard]] const std::filesystem::path& Path() const { return m_clsPath; }

    // Runs `body` as one write transaction (taken at once, waiting for other processes as
    // above): committed when it returns true, rolled back otherwise. Nests: an inner call runs
    // in the outer one's. False when the transaction could not be begun or committed, or when
    // the body returned false. Any thread; one at a time.
    [[nodiscard]] bool InTransaction(const std::function<bool()>& body);

    // Whether a saved row has this link key.
    [[nodiscard]] bool HasSavedLink(std::string_view linkKey);
    // A saved row with this digest, not of run `exceptRun`.
    [[nodiscard]] std::optional<ArchiveMatch> SavedWithSha256(std::string_view sha256,
                                                              std::string_view exceptRun);
    // The saved row nearest to `hash` within `maxDistance` bits (0 to kMaxNearDistance), not of
    // run `exceptRun`; the oldest among equally near ones.
    [[nodiscard]] std::optional<ArchiveMatch> NearestSaved(std::uint64_t hash, int maxDistance,
                                                           std::string_view exceptRun);

    // Adds a row; its id, or none with SQLite's reason in *error.
    [[nodiscard]] std::optional<std::int64_t> Add(const ArchiveRecord& record,
                                                  std::string* error = nullptr);
    // The saved row `id` is a near-duplicate of `matched` now (its file was replaced by a
    // larger copy): status "near-duplicate", no file.
    [[nodiscard]] bool MarkReplaced(std::int64_t id, std::string_view matched,
                                    std::string_view reason);

    [[nodiscard]] std::int64_t RowCount();
    // The connection, for merging (archive_merge.h); under Lock() only.
    [[nodiscard]] sqlite3* Database() { return m_pDatabase.get(); }
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() {
        return std::unique_lock<std::recursive_mutex>(m_mutex);
    }

  private:
    CPictureArchive(SqliteDatabase database, std::filesystem::path path, std::string identity);

    // Declared first, so that the statements below are finalised before it is closed.
    SqliteDatabase m_pDatabase;
    const std::filesystem::path m_clsPath;
    const std::string m_strIdentity;
    std::recursive_mutex m_mutex;
    int m_nTransactionDepth = 0;
    CSqliteStatement m_clsBandQueries[4];  // prepared on the first near look-up
};

// A key for a new run, unique across machines and processes: host name, process id, time and a
// random part.
[[nodiscard]] std::string NewArchiveRunKey();

}  // namespace quillmoth
