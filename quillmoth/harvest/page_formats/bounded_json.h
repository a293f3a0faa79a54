// SPDX-License-Identifier: MIT
#pragma once
// JSON from an engine's answer, parsed by nlohmann-json with the work bounded for a hostile
// page: only the members a reader names are kept (everything else is parsed and dropped), the
// nesting and the number of kept values are capped, and no failure throws.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillmoth {

// Deeper nesting than this ends the parse as failed; real answers nest fewer than ten levels.
inline constexpr std::size_t kMaxJsonDepth = 64;
// More kept values than this end the parse as failed; a real page keeps a few thousand.
inline constexpr std::size_t kMaxJsonValues = 200000;

enum ENUM_JSON_EXTENT : int {
    JSON_WHOLE_TEXT,   // the text is one JSON value (blanks around it allowed)
    JSON_VALUE_FIRST,  // the text starts with a JSON value; whatever follows it is ignored
};

// Parses `text` (UTF-8) and keeps of every object only the members whose names are in
// `keptMembers`, at any depth; array elements are all kept. The value, or nullopt when the text
// is not JSON (strictly: invalid UTF-8, a bad escape or a control character in a string fails),
// nests deeper than kMaxJsonDepth, keeps more than kMaxJsonValues values or runs out of memory.
[[nodiscard]] std::optional<nlohmann::json> ParseBoundedJson(
    std::string_view text, std::span<const std::string_view> keptMembers, ENUM_JSON_EXTENT extent);

// The member `name` of `value` when `value` is an object holding a string there, else null.
[[nodiscard]] const std::string* StringMember(const nlohmann::json& value, std::string_view name);

// The member `name` of `value` when `value` is an object holding an array there, else null.
[[nodiscard]] const nlohmann::json* ArrayMember(const nlohmann::json& value, std::string_view name);

// The member `name` of `value` when `value` is an object holding an object there, else null.
[[nodiscard]] const nlohmann::json* ObjectMember(const nlohmann::json& value,
                                                 std::string_view name);

// True when `value` is an object whose member `name` is a non-zero number or a string other
// than "", "0" and "false" (engines write their flags both ways).
[[nodiscard]] bool FlagMemberSet(const nlohmann::json& value, std::string_view name);

}  // namespace quillmoth
