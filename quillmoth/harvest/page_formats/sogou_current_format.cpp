// SPDX-License-Identifier: MIT
// Sogou's results: the napi answer's data.items[], the /pics ajax answer's items[] (or that
// array alone), or the HTML page's window.__INITIAL_STATE__ (searchList.searchList[]).

#include <array>
#include <string>

#include "quillmoth/harvest/common/plain_text.h"
#include "quillmoth/harvest/page_formats/bounded_json.h"
#include "quillmoth/harvest/page_formats/current_format_readers.h"

namespace quillmoth::current_formats_internal {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 9> kKeptMembers = {
    "status", "info",       "data",    "items",       "oriPicUrl",
    "picUrl", "searchList", "pic_url", "ori_pic_url",
};

void OfferRecords(const Json* records, std::initializer_list<std::string_view> names,
                  CLinkCollector& links) {
    if (records == nullptr) {
        return;
    }
    for (const Json& record : *records) {
        if (links.Full()) {
            return;
        }
        OfferFirstMember(record, names, links);
    }
}

// {"status":1,"info":"forbid"} and its kin: a non-zero status instead of results.
ENUM_REFUSAL_REASON RefusalOfStatus(const Json& answer) {
    if (!FlagMemberSet(answer, "status")) {
        return REFUSAL_NONE;
    }
    const std::string* info = StringMember(answer, "info");
    const std::string lower = LowerAscii(info != nullptr ? std::string_view(*info) : "");
    return lower.find("forbid") != std::string::npos ? REFUSAL_SPIDER_FORBIDDEN
                                                     : REFUSAL_NOT_SEARCH_RESULTS;
}

}  // namespace

void ReadSogouPage(std::string_view page, PageReading& reading) {
    if (const auto answer = ParseBoundedJson(page, kKeptMembers, JSON_WHOLE_TEXT)) {
        if (const Json* ajaxItems = answer->is_array() ? &*answer : ArrayMember(*answer, "items")) {
            OfferRecords(ajaxItems, {"pic_url", "ori_pic_url"}, reading.links);
            return;
        }
        const Json* data = ObjectMember(*answer, "data");
        const Json* items = data != nullptr ? ArrayMember(*data, "items") : nullptr;
        if (items != nullptr) {
            OfferRecords(items, {"oriPicUrl", "picUrl"}, reading.links);
        } else {
            reading.refusal = RefusalOfStatus(*answer);
        }
        return;
    }
    static const boost::regex kInitialState(R"re(window\.__INITIAL_STATE__\s*=\s*)re");
    for (const std::string_view embedded : TextsAfterMarker(page, kInitialState)) {
        if (const auto state = ParseBoundedJson(embedded, kKeptMembers, JSON_VALUE_FIRST)) {
            const Json* outer = ObjectMember(*state, "searchList");
            OfferRecords(outer != nullptr ? ArrayMember(*outer, "searchList") : nullptr, {"picUrl"},
                         reading.links);
        }
    }
}

}  // namespace quillmoth::current_formats_internal
