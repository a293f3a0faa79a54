// SPDX-License-Identifier: MIT
// 360's results: the /j answer's list[] (or a body that is that array alone).

#include <array>
#include <string>

#include "quillmoth/harvest/page_formats/bounded_json.h"
#include "quillmoth/harvest/page_formats/current_format_readers.h"

namespace quillmoth::current_formats_internal {
namespace {

// Some answers escape the slashes twice; one "\/" is left after the JSON's own.
std::string WithoutSlashEscapes(const std::string& value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '\\' || index + 1 == value.size() || value[index + 1] != '/') {
            text += value[index];
        }
    }
    return text;
}

}  // namespace

void Read360Page(std::string_view page, PageReading& reading) {
    static constexpr std::array<std::string_view, 4> kKeptMembers = {"list", "img", "thumb_bak",
                                                                     "thumb"};
    const auto answer = ParseBoundedJson(page, kKeptMembers, JSON_WHOLE_TEXT);
    if (!answer) {
        return;
    }
    const nlohmann::json* records = answer->is_array() ? &*answer : ArrayMember(*answer, "list");
    if (records == nullptr) {
        return;
    }
    for (const nlohmann::json& record : *records) {
        if (reading.links.Full()) {
            return;
        }
        for (const std::string_view name : {"img", "thumb_bak", "thumb"}) {
            const std::string* address = StringMember(record, name);
            if (address == nullptr) {
                continue;
            }
            if (reading.links.Offer(WithoutSlashEscapes(*address))) {
                break;
            }
        }
    }
}

}  // namespace quillmoth::current_formats_internal
