// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/run_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "quillmoth/harvest/engines/engine_keys.h"

namespace quillmoth {
namespace {

using nlohmann::json;
// Written with the keys in their documented order, so that lines read well by eye too.
using ordered_json = nlohmann::ordered_json;

constexpr PictureOutcome kOutcomes[] = {PictureOutcome::kSaved,     PictureOutcome::kFailed,
                                        PictureOutcome::kDuplicate, PictureOutcome::kTooSmall,
                                        PictureOutcome::kCorrupt,   PictureOutcome::kNearDuplicate,
                                        PictureOutcome::kOptedOut};

template <typename T>
ordered_json OrNull(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// The value at `key` when it is null or absent (none, true) or of the wanted kind (the value,
// true); false when it is of another kind.
template <typename T>
bool ReadOptional(const json& object, const char* key, std::optional<T>* value) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        value->reset();
        return true;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) {
            return false;
        }
        *value = found->template get<std::string>();
    } else {
        if (!found->is_number_unsigned() ||
            found->template get<std::uint64_t>() > std::numeric_limits<T>::max()) {
            return false;
        }
        *value = static_cast<T>(found->template get<std::uint64_t>());
    }
    return true;
}

bool ReadInt32(const json& object, const char* key, std::int32_t* value) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return false;
    }
    const std::int64_t number = found->get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    *value = static_cast<std::int32_t>(number);
    return true;
}

using platform::CFileDescriptor;

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// The manifest in `folder`, opened without following a link and without waiting on a FIFO,
// when it is a regular file no longer than kMaxManifestBytes, with its length in *size; -1 with
// errno set otherwise (EINVAL for anything but a file, EFBIG for a longer one).
int OpenManifestFile(int folder, int access, off_t* size) {
    const int fd =
        ::openat(folder, kManifestFileName, access | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode)) {
        const int error = known ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMaxManifestBytes) {
        ::close(fd);
        errno = EFBIG;
        return -1;
    }
    *size = status.st_size;
    // Reads and writes of a regular file never wait anyway; the flag only kept a FIFO from
    // stopping the open.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Where the last line of the file `fd` of `size` bytes begins when the file does not end with
// a line end; none when it ends with one or is empty. Reads each byte of the tail once.
std::optional<off_t> UnendedLastLine(int fd, off_t size) {
    char chunk[65536];
    off_t end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof chunk));
        const auto length = static_cast<std::size_t>(end - start);
        if (::pread(fd, chunk, length, start) != static_cast<ssize_t>(length)) {
            return std::nullopt;
        }
        if (end == size && chunk[length - 1] == '\n') {
            return std::nullopt;
        }
        for (std::size_t at = length; at > 0; --at) {
            if (chunk[at - 1] == '\n') {
                return start + static_cast<off_t>(at);
            }
        }
        end = start;
    }
    return size == 0 ? std::nullopt : std::optional<off_t>(0);
}

// Adds the record of one line to `digest`; false when the line is no record.
bool TakeLine(std::string_view line, ManifestDigest* digest) {
    const std::optional<ManifestRecord> record = ParseManifestLine(line);
    if (!record) {
        return false;
    }
    ++digest->records;
    std::int32_t& highest = digest->highestIndex[record->engine];
    highest = std::max(highest, record->index);
    switch (record->status) {
        case PictureOutcome::kSaved:
            digest->savedNumbers.insert({record->engine, record->index});
            ++digest->savedCount[record->engine];
            digest->savedUrls.push_back(record->url);
            if (record->sha256) {
                digest->savedSha256.push_back(*record->sha256);
            }
            if (record->phash && record->file) {
                digest->savedHashed[{record->engine, record->index}] = *record;
            }
            break;
        case PictureOutcome::kDuplicate:
            ++digest->duplicateCount[record->engine];
            digest->passedOverUrls.push_back(record->url);
            break;
        case PictureOutcome::kTooSmall:
            ++digest->tooSmallCount[record->engine];
            digest->passedOverUrls.push_back(record->url);
            break;
        case PictureOutcome::kNearDuplicate:
            // A picture kept, then replaced by a larger near-duplicate, has a second record of
            // its number: it no longer counts as saved, and its link stays met.
            if (digest->savedNumbers.erase({record->engine, record->index}) > 0) {
                --digest->savedCount[record->engine];
            }
            digest->savedHashed.erase({record->engine, record->index});
            ++digest->duplicateCount[record->engine];
            digest->passedOverUrls.push_back(record->url);
            break;
        case PictureOutcome::kOptedOut:
            digest->passedOverUrls.push_back(record->url);
            break;
        case PictureOutcome::kFailed:
        case PictureOutcome::kCorrupt:
            break;  // asked for again
    }
    return true;
}

}  // namespace

std::string_view PictureOutcomeName(PictureOutcome outcome) {
    switch (outcome) {
        case PictureOutcome::kSaved:
            return "saved";
        case PictureOutcome::kFailed:
            return "failed";
        case PictureOutcome::kDuplicate:
            return "duplicate";
        case PictureOutcome::kTooSmall:
            return "too-small";
        case PictureOutcome::kCorrupt:
            return "corrupt";
        case PictureOutcome::kNearDuplicate:
            return "near-duplicate";
        case PictureOutcome::kOptedOut:
            return "opted-out";
    }
    return "";
}

std::string ManifestLine(const ManifestRecord& record) {
    ordered_json line = ordered_json::object();
    line["keyword"] = record.keyword;
    line["engine"] = EngineKey(record.engine);
    line["page"] = record.page;
    line["index"] = record.index;
    line["url"] = record.url;
    line["file"] = OrNull(record.file);
    line["status"] = PictureOutcomeName(record.status);
    line["reason"] = OrNull(record.reason);
    line["bytes"] = OrNull(record.bytes);
    line["sha256"] = OrNull(record.sha256);
    line["width"] = OrNull(record.width);
    line["height"] = OrNull(record.height);
    line["type"] = OrNull(record.type);
    line["phash"] = OrNull(record.phash);
    line["matched"] = OrNull(record.matched);
    return line.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<ManifestRecord> ParseManifestLine(std::string_view text) {
    const json line = json::parse(text, nullptr, false);
    if (!line.is_object()) {
        return std::nullopt;  // also a parse failure, which gives a discarded value
    }
    ManifestRecord record;
    const auto engine = line.find("engine");
    const auto status = line.find("status");
    const auto url = line.find("url");
    if (engine == line.end() || !engine->is_string() || status == line.end() ||
        !status->is_string() || url == line.end() || !url->is_string()) {
        return std::nullopt;
    }
    const std::optional<ENUM_SEARCH_ENGINE> engineOfKey =
        EngineOfKey(engine->get_ref<const std::string&>());
    if (!engineOfKey) {
        return std::nullopt;
    }
    record.engine = *engineOfKey;
    bool knownStatus = false;
    for (const PictureOutcome outcome : kOutcomes) {
        if (status->get_ref<const std::string&>() == PictureOutcomeName(outcome)) {
            record.status = outcome;
            knownStatus = true;
        }
    }
    record.url = url->get<std::string>();
    if (!knownStatus || !ReadInt32(line, "page", &record.page) ||
        !ReadInt32(line, "index", &record.index) || !ReadOptional(line, "file", &record.file) ||
        !ReadOptional(line, "reason", &record.reason) ||
        !ReadOptional(line, "bytes", &record.bytes) ||
        !ReadOptional(line, "sha256", &record.sha256) ||
        !ReadOptional(line, "width", &record.width) ||
        !ReadOptional(line, "height", &record.height) ||
        !ReadOptional(line, "type", &record.type) || !ReadOptional(line, "phash", &record.phash) ||
        !ReadOptional(line, "matched", &record.matched)) {
        return std::nullopt;
    }
    std::optional<std::string> keyword;
    if (!ReadOptional(line, "keyword", &keyword)) {
        return std::nullopt;
    }
    record.keyword = keyword.value_or(std::string());
    return record;
}

std::unique_ptr<CManifestWriter> CManifestWriter::Open(const std::filesystem::path& runFolder,
                                                       std::error_code* error) {
    const CFileDescriptor folder(::open(runFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsValid()) {
        *error = LastError();
        return nullptr;
    }
    return OpenAt(folder.Get(), error);
}

std::unique_ptr<CManifestWriter> CManifestWriter::OpenAt(int runFolder, std::error_code* error) {
    off_t size = 0;
    CFileDescriptor file(OpenManifestFile(runFolder, O_RDWR | O_APPEND | O_CREAT, &size));
    if (!file.IsValid()) {
        *error = LastError();
        return nullptr;
    }
    // After a run cut short: a torn last line is cut off, a whole one only lacks its line end.
    if (const std::optional<off_t> start = UnendedLastLine(file.Get(), size)) {
        std::string lastLine(static_cast<std::size_t>(size - *start), '\0');
        if (::pread(file.Get(), lastLine.data(), lastLine.size(), *start) !=
            static_cast<ssize_t>(lastLine.size())) {
            *error = LastError();
            return nullptr;
        }
        const bool whole = ParseManifestLine(lastLine).has_value();
        if (whole ? ::write(file.Get(), "\n", 1) != 1 : ::ftruncate(file.Get(), *start) != 0) {
            *error = LastError();
            return nullptr;
        }
    }
    error->clear();
    return std::unique_ptr<CManifestWriter>(new CManifestWriter(std::move(file)));
}

bool CManifestWriter::Append(const ManifestRecord& record, std::error_code* error) {
    std::string line = ManifestLine(record);
    line += '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    struct stat status {};
    if (::fstat(m_clsFile.Get(), &status) != 0) {
        if (error != nullptr) {
            *error = LastError();
        }
        return false;
    }
    // A manifest longer than the bound could not be gone on from: the record is refused instead.
    if (static_cast<std::uint64_t>(status.st_size) + line.size() > kMaxManifestBytes) {
        if (error != nullptr) {
            *error = std::make_error_code(std::errc::file_too_large);
        }
        return false;
    }
    ssize_t written = 0;
    do {
        written = ::write(m_clsFile.Get(), line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line.size())) {
        return true;
    }
    const int cause = written < 0 ? errno : ENOSPC;
    // Only this thread appends now, so the file ended at status.st_size before the write.
    (void)::ftruncate(m_clsFile.Get(), status.st_size);
    if (error != nullptr) {
        *error = std::error_code(cause, std::generic_category());
    }
    return false;
}

ManifestRead ReadManifest(const std::filesystem::path& runFolder, ManifestDigest* digest,
                          std::size_t* badLine, const StopTest& stopped) {
    *digest = ManifestDigest();
    const CFileDescriptor folder(::open(runFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsValid()) {
        return errno == ENOENT ? ManifestRead::kMissing : ManifestRead::kUnreadable;
    }
    return ReadManifestAt(folder.Get(), digest, badLine, stopped);
}

ManifestRead ReadManifestAt(int runFolder, ManifestDigest* digest, std::size_t* badLine,
                            const StopTest& stopped) {
    *digest = ManifestDigest();
    off_t size = 0;
    const CFileDescriptor file(OpenManifestFile(runFolder, O_RDONLY, &size));
    if (!file.IsValid()) {
        switch (errno) {
            case ENOENT:
                return ManifestRead::kMissing;
            case EFBIG:
                return ManifestRead::kTooLarge;
            case ELOOP:
            case EINVAL:
                return ManifestRead::kNotRegular;
            default:
                return ManifestRead::kUnreadable;
        }
    }
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string pending;  // the bytes after the last line end read so far
    std::vector<char> chunk(kChunk);
    std::uint64_t total = 0;
    std::size_t number = 0;  // lines taken so far
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ManifestRead::kUnreadable;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        if (total > kMaxManifestBytes) {
            return ManifestRead::kTooLarge;  // it grew while it was read
        }
        // What was pending holds no line end: only the new bytes are searched, so that a line
        // of any length costs its length once.
        std::size_t from = pending.size();
        pending.append(chunk.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', from)) != std::string::npos;
             start = from = end + 1) {
            ++number;
            const std::string_view line(pending.data() + start, end - start);
            if (!line.empty() && !TakeLine(line, digest)) {
                if (badLine != nullptr) {
                    *badLine = number;
                }
                return ManifestRead::kCorrupt;
            }
        }
        pending.erase(0, start);
        if (stopped && stopped()) {
            return ManifestRead::kStopped;
        }
    }
    if (!pending.empty() && !TakeLine(pending, digest)) {
        digest->tornLastLine = true;
    }
    return ManifestRead::kOk;
}

}  // namespace quillmoth
