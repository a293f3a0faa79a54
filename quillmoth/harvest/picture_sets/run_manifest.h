// SPDX-License-Identifier: MIT
#pragma once
// The manifest of a run: manifest.jsonl in the run folder, one JSON object per picture, written
// as each picture is decided, so that a run cut short keeps the record of what it did and a
// later run can go on from it (--resume).
//
// One line per picture, its keys always all present (null where a value is not known):
//   keyword the run's keyword, so that the records of many runs join into one table
//   engine  "baidu", "bing", "sogou" or "360" (engine_keys.h)
//   page    the result page the link came from (1 for the first)
//   index   the engine's picture number: the number before "_" in the file's name; it counts
//           every picture the engine tried, saved or not
//   url     the link as it was downloaded
//   file    the saved file's path relative to the run folder, or null
//   status  "saved", "failed", "duplicate", "too-small", "corrupt" (it did not decode, --verify),
//           "near-duplicate" (--near-dedup) or "opted-out" (its server asked for no AI use)
//   reason  why it was not saved, or null for a saved picture
//   bytes, sha256, width, height, type   what is known of the body (type: picture_header.h's
//           names), or null
//   phash   the perceptual hash (perceptual_hash.h) as 16 hex digits, or null
//   matched for a near-duplicate, the file it is one of, relative to the run folder (a file of
//           another run begins "../"), or null
// A picture kept first and replaced later by a larger near-duplicate gets a second line with
// its number: status "near-duplicate" and no file.
// Text is UTF-8 (bytes that are not become U+FFFD); control characters are JSON escapes, so a
// line shown in a terminal cannot drive it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_descriptor.h"
#include "quillmoth/harvest/engines/search_engine.h"
#include "quillmoth/harvest/waits/run_clock.h"

namespace quillmoth {

inline constexpr const char* kManifestFileName = "manifest.jsonl";
// The longest manifest a run goes on from: some 600 000 records, far more than any keyword's
// pages give. Longer, it is refused rather than read for minutes.
inline constexpr std::uint64_t kMaxManifestBytes = 256ULL << 20;

enum class PictureOutcome {
    kSaved,
    kFailed,
    kDuplicate,
    kTooSmall,
    kCorrupt,
    kNearDuplicate,
    kOptedOut
};

// "saved", "failed", "duplicate", "too-small", "corrupt", "near-duplicate", "opted-out".
[[nodiscard]] std::string_view PictureOutcomeName(PictureOutcome outcome);

struct ManifestRecord {
    std::string keyword;
    ENUM_SEARCH_ENGINE engine = SEARCH_ENGINE_BAIDU;
    std::int32_t page = 0;
    std::int32_t index = 0;
    std::string url;
    std::optional<std::string> file;
    PictureOutcome status = PictureOutcome::kFailed;
    std::optional<std::string> reason;
    std::optional<std::uint64_t> bytes;
    std::optional<std::string> sha256;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::string> type;
    std::optional<std::string> phash;
    std::optional<std::string> matched;
};

// The record as its manifest line, without the line end.
[[nodiscard]] std::string ManifestLine(const ManifestRecord& record);

// The record of a manifest line (without its line end): a JSON object with a known engine and
// status, whole numbers for page and index, a text url, and every other key either null or of
// its type (keyword, phash and matched may be missing, as in the lines of earlier versions);
// keys not named above are ignored. None for anything else.
[[nodiscard]] std::optional<ManifestRecord> ParseManifestLine(std::string_view line);

class CManifestWriter {
  public:
    // Opens the manifest of `runFolder` (which must exist) to add lines at its end, creating
    // it when there is none. A last line without its line end, which a run cut short while
    // writing leaves, is dropped first, unless it is a whole record (it then gets its line
    // end). Null, with the system's reason in *error, when the file cannot be opened, when its
    // place holds a symbolic link (ELOOP: it is not followed) or anything but a regular file
    // (EINVAL: a FIFO or a device is never waited on), or when it is longer than
    // kMaxManifestBytes (EFBIG).
    [[nodiscard]] static std::unique_ptr<CManifestWriter> Open(
        const std::filesystem::path& runFolder, std::error_code* error);
    // The same for the run folder open as `runFolder`, the manifest reached from it alone.
    [[nodiscard]] static std::unique_ptr<CManifestWriter> OpenAt(int runFolder,
                                                                 std::error_code* error);

    // Writes the record's line and its line end with one write on the file opened for
    // appending, so that the lines of several threads never interleave and a run killed at any
    // moment leaves whole lines but for, at most, the last (which ReadManifest leaves out and
    // Open cuts off). A write that fails or falls short (the file system full) is cut off
    // again, so that the file still ends with its last whole line: false then, with the
    // system's reason in *error when given (ENOSPC for a short write). A record that would
    // make the file longer than kMaxManifestBytes is refused (EFBIG), so that every manifest a
    // run leaves can be gone on from. Any thread.
    [[nodiscard]] bool Append(const ManifestRecord& record, std::error_code* error = nullptr);

    CManifestWriter(const CManifestWriter&) = delete;
    CManifestWriter& operator=(const CManifestWriter&) = delete;

  private:
    explicit CManifestWriter(platform::CFileDescriptor file) : m_clsFile(std::move(file)) {}

    std::mutex m_mutex;  // one append at a time, so that a failed one is cut off alone
    platform::CFileDescriptor m_clsFile;
};

// What --resume needs of an earlier run's manifest.
struct ManifestDigest {
    std::vector<std::string> savedUrls;    // links of the saved pictures, in the file's order
    std::vector<std::string> savedSha256;  // their digests, where recorded
    // Links recorded as duplicates or too small: settled as well, never asked for again.
    std::vector<std::string> passedOverUrls;
    std::int32_t highestIndex[SEARCH_ENGINE_COUNT] = {};  // 0: the engine has no record
    std::int32_t savedCount[SEARCH_ENGINE_COUNT] = {};    // the engine's saved pictures
    // The numbers of the saved pictures (a later near-duplicate record of one takes it back).
    std::set<std::pair<ENUM_SEARCH_ENGINE, std::int32_t>> savedNumbers;
    // The records of the saved pictures that carry a perceptual hash and a file, by engine and
    // number, for the near-duplicate check to go on with (a later near-duplicate record of one
    // takes it back).
    std::map<std::pair<ENUM_SEARCH_ENGINE, std::int32_t>, ManifestRecord> savedHashed;
    std::int32_t duplicateCount[SEARCH_ENGINE_COUNT] = {};
    std::int32_t tooSmallCount[SEARCH_ENGINE_COUNT] = {};
    std::size_t records = 0;
    bool tornLastLine = false;  // a last line cut short was left out
};

enum class ManifestRead {
    kOk,
    kMissing,     // the run folder holds no manifest
    kUnreadable,  // it could not be read
    kCorrupt,     // a line before the last is no record: resuming could reuse its numbers
    kNotRegular,  // its place holds a symbolic link, a FIFO, a device or a folder
    kTooLarge,    // it is longer than kMaxManifestBytes
    kStopped,     // `stopped` ended the reading
};

// Reads the manifest of `runFolder` into `digest`, in one pass over its bytes. Only a regular
// file is read (a link at its place is not followed, a FIFO never waited on), and only up to
// kMaxManifestBytes. Empty lines are passed over; a last line without its line end that is no
// whole record is left out (tornLastLine); any other line that is no record makes it
// kCorrupt, with its number (from 1) in *badLine when given. `stopped`, when given, is asked
// after every MiB read.
[[nodiscard]] ManifestRead ReadManifest(const std::filesystem::path& runFolder,
                                        ManifestDigest* digest, std::size_t* badLine = nullptr,
                                        const StopTest& stopped = {});
// The same for the run folder open as `runFolder`.
[[nodiscard]] ManifestRead ReadManifestAt(int runFolder, ManifestDigest* digest,
                                          std::size_t* badLine = nullptr,
                                          const StopTest& stopped = {});

}  // namespace quillmoth
