// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_archive/picture_archive.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>
#include <thread>

#include "quillmoth/harvest/picture_quality/hash_bands.h"
#include "quillmoth/harvest/picture_quality/perceptual_hash.h"

namespace quillmoth {
namespace {

// The rows' columns besides their id, in the order Add binds them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS archive_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pictures (
    id INTEGER PRIMARY KEY,
    archive TEXT NOT NULL,
    run TEXT NOT NULL,
    keyword TEXT NOT NULL,
    engine TEXT NOT NULL,
    idx INTEGER NOT NULL,
    url TEXT NOT NULL,
    link_key TEXT NOT NULL,
    file TEXT,
    status TEXT NOT NULL,
    reason TEXT,
    sha256 TEXT,
    phash INTEGER,
    band0 INTEGER, band1 INTEGER, band2 INTEGER, band3 INTEGER,
    width INTEGER, height INTEGER, bytes INTEGER,
    matched TEXT,
    UNIQUE (archive, run, engine, idx)
);
CREATE INDEX IF NOT EXISTS pictures_saved_link ON pictures (link_key) WHERE status = 'saved';
CREATE INDEX IF NOT EXISTS pictures_saved_sha256 ON pictures (sha256) WHERE status = 'saved';
CREATE INDEX IF NOT EXISTS pictures_saved_band0 ON pictures (band0, phash, run)
    WHERE status = 'saved';
CREATE INDEX IF NOT EXISTS pictures_saved_band1 ON pictures (band1, phash, run)
    WHERE status = 'saved';
CREATE INDEX IF NOT EXISTS pictures_saved_band2 ON pictures (band2, phash, run)
    WHERE status = 'saved';
CREATE INDEX IF NOT EXISTS pictures_saved_band3 ON pictures (band3, phash, run)
    WHERE status = 'saved';
)sql";

// The band columns' look-ups, one statement per band (a column name cannot be bound), each
// answered from its index alone (it covers the hash and the run); the row of the nearest is
// read after.
constexpr const char* kBandQueries[kHashBands] = {
    "SELECT id, phash, run FROM pictures WHERE status = 'saved' AND band0 = ?1",
    "SELECT id, phash, run FROM pictures WHERE status = 'saved' AND band1 = ?1",
    "SELECT id, phash, run FROM pictures WHERE status = 'saved' AND band2 = ?1",
    "SELECT id, phash, run FROM pictures WHERE status = 'saved' AND band3 = ?1",
};

std::string RandomHex(std::size_t bytes) {
    std::random_device device;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xFFu;
        text += kDigits[value >> 4];
        text += kDigits[value & 0xF];
    }
    return text;
}

std::int64_t Signed(std::uint64_t hash) {
    return static_cast<std::int64_t>(hash);
}

std::optional<std::int64_t> Widened(const std::optional<std::uint32_t>& value) {
    return value ? std::optional<std::int64_t>(*value) : std::nullopt;
}

std::uint64_t PixelsOf(const CSqliteStatement& row, int widthColumn) {
    return static_cast<std::uint64_t>(row.OptionalInteger(widthColumn).value_or(0)) *
           static_cast<std::uint64_t>(row.OptionalInteger(widthColumn + 1).value_or(0));
}

// The identity of the archive: made with it, kept in its meta table.
bool ReadOrMakeIdentity(sqlite3* database, std::string* identity, std::string* error) {
    CSqliteStatement insert(
        database, "INSERT OR IGNORE INTO archive_meta (key, value) VALUES ('identity', ?1)");
    CSqliteStatement select(database, "SELECT value FROM archive_meta WHERE key = 'identity'");
    if (!insert.Valid() || !select.Valid()) {
        *error = SqliteMessage(database);
        return false;
    }
    insert.Bind(1, std::string_view(RandomHex(16)));
    if (!insert.Run() || select.Step() != SQLITE_ROW) {
        *error = SqliteMessage(database);
        return false;
    }
    *identity = select.Text(0);
    return true;
}

// WAL, the tables and the identity: SQLITE_OK, or SQLite's primary code of the failure with
// its reason in *error.
int SetUp(sqlite3* database, std::string* identity, std::string* error) {
    const auto failed = [database] { return sqlite3_errcode(database) & 0xFF; };
    if (!ExecuteSql(database, "PRAGMA journal_mode = WAL", error) ||
        !ExecuteSql(database, "PRAGMA synchronous = NORMAL", error) ||
        !ExecuteSql(database, "BEGIN IMMEDIATE", error)) {
        return failed();
    }
    if (!ExecuteSql(database, kSchema, error) || !ReadOrMakeIdentity(database, identity, error) ||
        !ExecuteSql(database, "COMMIT", error)) {
        const int code = failed();
        (void)ExecuteSql(database, "ROLLBACK");
        return code;
    }
    return SQLITE_OK;
}

}  // namespace

std::unique_ptr<CPictureArchive> CPictureArchive::Open(const std::filesystem::path& path,
                                                       std::string* error) {
    std::error_code status;
    if (std::filesystem::symlink_status(path, status).type() ==
        std::filesystem::file_type::symlink) {
        *error = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
        return nullptr;
    }
    sqlite3* opened = nullptr;
    const int result =
        sqlite3_open_v2(path.c_str(), &opened,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    SqliteDatabase database(opened);
    if (result != SQLITE_OK) {
        *error = opened != nullptr ? SqliteMessage(opened) : sqlite3_errstr(result);
        return nullptr;
    }
    sqlite3_busy_timeout(database.get(), static_cast<int>(kArchiveBusyTimeout.count()));
    sqlite3_extended_result_codes(database.get(), 1);
    std::string identity;
    // Two processes opening a new archive at once: the switch to WAL of one can meet the other's
    // without SQLite's busy handler being asked, so a busy or locked set-up is tried again.
    const auto deadline = std::chrono::steady_clock::now() + kArchiveBusyTimeout;
    for (;;) {
        const int code = SetUp(database.get(), &identity, error);
        if (code == SQLITE_OK) {
            break;
        }
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() >= deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::unique_ptr<CPictureArchive>(
        new CPictureArchive(std::move(database), path, std::move(identity)));
}

CPictureArchive::CPictureArchive(SqliteDatabase database, std::filesystem::path path,
                                 std::string identity)
    : m_pDatabase(std::move(database)),
      m_clsPath(std::move(path)),
      m_strIdentity(std::move(identity)) {}

bool CPictureArchive::InTransaction(const std::function<bool()>& body) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_nTransactionDepth > 0) {
        return body();
    }
    if (!ExecuteSql(m_pDatabase.get(), "BEGIN IMMEDIATE")) {
        return false;
    }
    ++m_nTransactionDepth;
    const bool commit = body();
    --m_nTransactionDepth;
    if (commit && ExecuteSql(m_pDatabase.get(), "COMMIT")) {
        return true;
    }
    (void)ExecuteSql(m_pDatabase.get(), "ROLLBACK");
    return false;
}

bool CPictureArchive::HasSavedLink(std::string_view linkKey) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CSqliteStatement query(
        m_pDatabase.get(),
        "SELECT 1 FROM pictures WHERE status = 'saved' AND link_key = ?1 LIMIT 1");
    query.Bind(1, linkKey);
    return query.Valid() && query.Step() == SQLITE_ROW;
}

std::optional<ArchiveMatch> CPictureArchive::SavedWithSha256(std::string_view sha256,
                                                             std::string_view exceptRun) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CSqliteStatement query(m_pDatabase.get(),
                           "SELECT id, file, keyword, width, height FROM pictures "
                           "WHERE status = 'saved' AND sha256 = ?1 AND run <> ?2 "
                           "ORDER BY id LIMIT 1");
    query.Bind(1, sha256);
    query.Bind(2, exceptRun);
    if (!query.Valid() || query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    ArchiveMatch match;
    match.id = query.Integer(0);
    match.file = query.OptionalText(1);
    match.keyword = query.Text(2);
    match.pixels = PixelsOf(query, 3);
    return match;
}

std::optional<ArchiveMatch> CPictureArchive::NearestSaved(std::uint64_t hash, int maxDistance,
                                                          std::string_view exceptRun) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int band = 0; band < kHashBands; ++band) {
        if (!m_clsBandQueries[band].Valid()) {
            m_clsBandQueries[band] = CSqliteStatement(m_pDatabase.get(), kBandQueries[band]);
            if (!m_clsBandQueries[band].Valid()) {
                return std::nullopt;
            }
        }
    }
    // One read transaction for all the probes, unless a write transaction holds them already:
    // each statement would otherwise begin one of its own.
    const bool ownRead = m_nTransactionDepth == 0 && ExecuteSql(m_pDatabase.get(), "BEGIN");
    struct ReadEnd {
        sqlite3* database;
        bool own;
        ~ReadEnd() {
            if (own) {
                (void)ExecuteSql(database, "COMMIT");
            }
        }
    } readEnd{m_pDatabase.get(), ownRead};
    // A row met in two bands is simply judged twice: the same distance, the same id.
    std::optional<ArchiveMatch> best;
    ForEachBandProbe(hash, maxDistance, [&](int band, std::uint16_t value) {
        CSqliteStatement& query = m_clsBandQueries[band];
        query.Reset();
        query.Bind(1, static_cast<std::int64_t>(value));
        while (query.Step() == SQLITE_ROW) {
            const std::int64_t id = query.Integer(0);
            const int distance = HashDistance(hash, static_cast<std::uint64_t>(query.Integer(1)));
            if (distance > maxDistance ||
                (best &&
                 (distance > best->distance || (distance == best->distance && id >= best->id))) ||
                query.Text(2) == exceptRun) {
                continue;
            }
            best = ArchiveMatch{id, std::nullopt, std::string(), distance, 0};
        }
        query.Reset();
    });
    if (!best) {
        return best;
    }
    CSqliteStatement row(m_pDatabase.get(),
                         "SELECT file, keyword, width, height FROM pictures WHERE id = ?1");
    row.Bind(1, best->id);
    if (!row.Valid() || row.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    best->file = row.OptionalText(0);
    best->keyword = row.Text(1);
    best->pixels = PixelsOf(row, 2);
    return best;
}

std::optional<std::int64_t> CPictureArchive::Add(const ArchiveRecord& record, std::string* error) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CSqliteStatement insert(
        m_pDatabase.get(),
        "INSERT INTO pictures (archive, run, keyword, engine, idx, url, link_key, file, status, "
        "reason, sha256, phash, band0, band1, band2, band3, width, height, bytes, matched) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
        "?18, ?19, ?20)");
    if (!insert.Valid()) {
        if (error != nullptr) {
            *error = SqliteMessage(m_pDatabase.get());
        }
        return std::nullopt;
    }
    insert.Bind(1, std::string_view(m_strIdentity));
    insert.Bind(2, std::string_view(record.run));
    insert.Bind(3, std::string_view(record.keyword));
    insert.Bind(4, std::string_view(record.engine));
    insert.Bind(5, static_cast<std::int64_t>(record.index));
    insert.Bind(6, std::string_view(record.url));
    insert.Bind(7, std::string_view(record.linkKey));
    insert.Bind(8, record.file);
    insert.Bind(9, std::string_view(record.status));
    insert.Bind(10, record.reason);
    insert.Bind(11, record.sha256);
    if (record.perceptualHash) {
        insert.Bind(12, Signed(*record.perceptualHash));
        for (int band = 0; band < kHashBands; ++band) {
            insert.Bind(13 + band,
                        static_cast<std::int64_t>(HashBand(*record.perceptualHash, band)));
        }
    }
    insert.Bind(17, Widened(record.width));
    insert.Bind(18, Widened(record.height));
    insert.Bind(19, record.bytes
                        ? std::optional<std::int64_t>(static_cast<std::int64_t>(*record.bytes))
                        : std::nullopt);
    insert.Bind(20, record.matched);
    if (!insert.Run()) {
        if (error != nullptr) {
            *error = SqliteMessage(m_pDatabase.get());
        }
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(m_pDatabase.get());
}

bool CPictureArchive::MarkReplaced(std::int64_t id, std::string_view matched,
                                   std::string_view reason) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CSqliteStatement update(m_pDatabase.get(),
                            "UPDATE pictures SET status = 'near-duplicate', file = NULL, "
                            "matched = ?2, reason = ?3 WHERE id = ?1");
    update.Bind(1, id);
    update.Bind(2, matched);
    update.Bind(3, reason);
    return update.Valid() && update.Run();
}

std::int64_t CPictureArchive::RowCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CSqliteStatement query(m_pDatabase.get(), "SELECT count(*) FROM pictures");
    return query.Valid() && query.Step() == SQLITE_ROW ? query.Integer(0) : 0;
}

std::string NewArchiveRunKey() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        host[0] = 0;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::string(host) + ":" + std::to_string(::getpid()) + ":" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
           ":" + RandomHex(4);
}

}  // namespace quillmoth
