// SPDX-License-Identifier: MIT
#pragma once
// Whether a picture just saved stays: the decode check (--verify), the run's least size and
// length (--min-size, --min-bytes), its duplicate check by content (--dedup) and its
// near-duplicate check (--near-dedup) and archive (picture_claims.h), judged on the file as it
// lies on disk, from its length, its header (picture_header.h), its SHA-256 and, when a rule
// asks for it, its decoding (picture_check.h).
//
// Under --verify the decoded size is the picture's size for --min-size, for every type libvips
// reads; without it the header's is, and these decisions hold:
//
// - a type whose size is not read (TIFF, ICO, AVIF/HEIF, SVG) is kept: nothing shows it to be
//   smaller, and SVG has no size of pixels at all;
// - a header that ends before its size, contradicts itself or gives a size of zero is too small
//   under --min-size: a picture of any size at all has a size in its header, so this one cannot
//   be shown to be large enough (and is most likely broken).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/cstring.h"
#include "quillmoth/harvest/picture_sets/picture_claims.h"
#include "quillmoth/harvest/picture_sets/picture_facts.h"
#include "quillmoth/harvest/picture_sets/picture_set_rules.h"
#include "quillmoth/harvest/picture_sets/run_dedup.h"
#include "quillmoth/harvest/picture_sets/run_manifest.h"
#include "quillmoth/harvest/pictures/picture_header.h"
#include "quillmoth/harvest/pictures/sha256.h"

namespace quillmoth {

// The reasons a picture is not kept, as manifest.jsonl records them.
inline constexpr const char16_t* kTooFewBytesReason = u"大小 %llu 字节，小于 %llu 字节";
inline constexpr const char16_t* kTooSmallSizeReason = u"尺寸 %ux%u，小于 %ux%u";
inline constexpr const char16_t* kNoSizeReason = u"图片头中读不出尺寸";
inline constexpr const char16_t* kSameContentReason = u"内容与本次运行中已保存的图片相同";
inline constexpr const char16_t* kCorruptReason = u"图片无法解码：%s";

struct KeepingVerdict {
    // kSaved: the picture stays. kTooSmall, kDuplicate, kCorrupt, kNearDuplicate: it was
    // removed again. kFailed: it could not be read back to be judged (it was removed too: a
    // picture the rules cannot vouch for is not kept).
    PictureOutcome outcome = PictureOutcome::kSaved;
    CStringW reason;  // for anything but kSaved
    PictureFacts facts;
    std::optional<std::string> matched;       // the file a near-duplicate or duplicate matched
    std::optional<ReplacedPicture> replaced;  // a smaller near-duplicate this one replaced
    bool archived = false;                    // the archive has its row already
};

// Writes what `facts` know into `record` (bytes, sha256, width, height, type, phash).
void RecordFacts(const PictureFacts& facts, ManifestRecord* record);

// What reading a saved picture back gave: what judging it needs to know of it, or why it could
// not be read (the picture is then not kept).
struct PictureReading {
    PictureFacts facts;
    std::optional<std::error_code> unreadable;
};

// Reads the picture saved at `file` (UTF-8 path) as far as `rules` need: with rules.manifest
// its length, digest and header are wanted in any case (for its record); under --verify or
// --near-dedup it is decoded and hashed. The costly half of judging, and the half that shares
// nothing: reads the file, never the network, keeps nothing; any thread, many at once.
[[nodiscard]] PictureReading ReadSavedPicture(const std::filesystem::path& file,
                                              const PictureSetRules& rules);

// Judges the picture saved at `file` by `rules` from its `reading`; a picture not kept is
// removed. The least length comes first, then the least size, then the content check, which
// claims the picture's digest in `dedup` (needed with rules.dedup; a picture removed as too small
// claims nothing), then the last claims of a picture that passed (CPictureClaims::Claim, when
// `claims` is given and active) for `candidate`: its record so far (keyword, engine, page,
// index, url and file relative to the run folder). Cheap; any thread, as `dedup` and `claims`
// serialise their own claims.
[[nodiscard]] KeepingVerdict KeepReadPicture(const std::filesystem::path& file,
                                             const PictureSetRules& rules, CRunDedup* dedup,
                                             const ManifestRecord& candidate,
                                             CPictureClaims* claims, PictureReading reading);

// Both halves at once (ReadSavedPicture, then KeepReadPicture without claims); any thread.
[[nodiscard]] KeepingVerdict JudgeSavedPicture(const std::filesystem::path& file,
                                               const PictureSetRules& rules, CRunDedup* dedup);

// Whether a saved picture needs judging at all under `rules` (false in a run without picture-set
// rules, which keeps every picture as it was saved).
[[nodiscard]] bool NeedsJudging(const PictureSetRules& rules);

}  // namespace quillmoth
