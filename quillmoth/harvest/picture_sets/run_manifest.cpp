#include "quillmoth/harvest/picture_sets/run_manifest.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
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

// The last line of `path` when the file does not end with a line end, and where it begins;
// none when the file ends with one, is empty or is not there. Only the tail is read.
std::optional<std::uintmax_t> UnendedLastLine(const std::filesystem::path& path,
                                              std::string* line) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::string tail;
    std::streamoff start = size;
    while (start > 0) {
        const std::streamoff piece = std::min<std::streamoff>(start, 4096);
        start -= piece;
        std::string chunk(static_cast<std::size_t>(piece), '\0');
        in.seekg(start);
        if (!in.read(chunk.data(), piece)) {
            return std::nullopt;
        }
        tail.insert(0, chunk);
        if (tail.back() == '\n') {
            return std::nullopt;
        }
        const std::size_t newline = tail.rfind('\n');
        if (newline != std::string::npos) {
            *line = tail.substr(newline + 1);
            return static_cast<std::uintmax_t>(start) + newline + 1;
        }
    }
    if (size == 0) {
        return std::nullopt;
    }
    *line = tail;
    return 0;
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
    const std::filesystem::path path = runFolder / kManifestFileName;
    // A link planted at the manifest's place would send the records, and the mending of a torn
    // line, to its target.
    std::error_code status;
    if (std::filesystem::symlink_status(path, status).type() ==
        std::filesystem::file_type::symlink) {
        *error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return nullptr;
    }
    // After a run cut short: a torn last line is cut off, a whole one only lacks its line end.
    std::string lastLine;
    bool endLastLine = false;
    if (const std::optional<std::uintmax_t> start = UnendedLastLine(path, &lastLine)) {
        endLastLine = ParseManifestLine(lastLine).has_value();
        if (!endLastLine) {
            std::filesystem::resize_file(path, *start, *error);
            if (*error) {
                return nullptr;
            }
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        *error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    // Unbuffered, each line goes to the file in the one write that fwrite makes of it.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::unique_ptr<CManifestWriter> writer(new CManifestWriter(file));
    if (endLastLine && std::fwrite("\n", 1, 1, file) != 1) {
        *error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    error->clear();
    return writer;
}

bool CManifestWriter::Append(const ManifestRecord& record, std::error_code* error) {
    std::string line = ManifestLine(record);
    line += '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), m_pFile.get()) == line.size()) {
        return true;
    }
    if (error != nullptr) {
        *error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    return false;
}

ManifestRead ReadManifest(const std::filesystem::path& runFolder, ManifestDigest* digest,
                          std::size_t* badLine) {
    *digest = ManifestDigest();
    const std::filesystem::path path = runFolder / kManifestFileName;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return error ? ManifestRead::kUnreadable : ManifestRead::kMissing;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return ManifestRead::kUnreadable;
    }
    std::size_t number = 0;
    std::set<std::pair<ENUM_SEARCH_ENGINE, std::int32_t>> saved;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty()) {
            continue;
        }
        const bool ended = !in.eof();
        const std::optional<ManifestRecord> record = ParseManifestLine(line);
        if (!record) {
            if (!ended) {
                digest->tornLastLine = true;
                break;
            }
            if (badLine != nullptr) {
                *badLine = number;
            }
            return ManifestRead::kCorrupt;
        }
        ++digest->records;
        std::int32_t& highest = digest->highestIndex[record->engine];
        highest = std::max(highest, record->index);
        // A picture kept, then replaced by a larger near-duplicate, no longer counts as saved;
        // its link stays one the run has met.
        if (record->status == PictureOutcome::kNearDuplicate &&
            saved.erase({record->engine, record->index}) > 0) {
            --digest->savedCount[record->engine];
        }
        if (record->status == PictureOutcome::kSaved) {
            saved.insert({record->engine, record->index});
            ++digest->savedCount[record->engine];
            digest->savedUrls.push_back(record->url);
            if (record->sha256) {
                digest->savedSha256.push_back(*record->sha256);
            }
        }
    }
    if (in.bad()) {
        return ManifestRead::kUnreadable;
    }
    return ManifestRead::kOk;
}

}  // namespace quillmoth
