// SPDX-License-Identifier: MIT
// Baidu's records: the acjson answer, or an HTML page's 'imgData' documents.

#include <array>
#include <string>

#include "brasswick.h"
#include "quillmoth/harvest/page_formats/bounded_json.h"
#include "quillmoth/harvest/page_formats/current_format_readers.h"
#include "quillmoth/harvest/page_formats/link_decoding.h"

namespace quillmoth::current_formats_internal {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 10> kKeptMembers = {
    "data",   "antiFlag", "replaceUrl", "ObjURL",   "ObjUrl",
    "objURL", "hoverURL", "middleURL",  "thumbURL", "message",
};

// The block answer as text, for a body that is not JSON enough to parse.
constexpr std::array<std::string_view, 2> kBlockMarkers = {R"("antiFlag":1)",
                                                           "Forbid spider access"};

// Baidu escapes the apostrophe ("\'"), which JSON does not allow. Only a backslash that starts
// an escape is looked at, so an escaped backslash before an apostrophe ("\\'") stays.
std::string WithoutApostropheEscapes(std::string_view body) {
    std::string text;
    text.reserve(body.size());
    for (std::size_t index = 0; index < body.size(); ++index) {
        const char c = body[index];
        if (c == '\\' && index + 1 < body.size()) {
            const char next = body[++index];
            if (next != '\'') {
                text += c;
            }
            text += next;
        } else {
            text += c;
        }
    }
    return text;
}

// objURL is obfuscated on most pages and plain on some: only the obfuscated form is decoded.
bool OfferObjUrl(const std::string& objUrl, CLinkCollector& links) {
    if (IsPlainHttpAddress(objUrl)) {
        return links.Offer(objUrl);
    }
    CStringW link;
    if (UTF8ToUnicodeString(objUrl.c_str(), &link) != 0) {
        return false;
    }
    DecodeObjUrl(link);
    CStringA decoded;
    return WideCharToUTF8String(link, &decoded) == 0 && links.Offer(decoded.View());
}

bool OfferReplaceUrls(const Json& record, CLinkCollector& links) {
    const Json* replacements = ArrayMember(record, "replaceUrl");
    if (replacements == nullptr) {
        return false;
    }
    for (const Json& replacement : *replacements) {
        if (OfferFirstMember(replacement, {"ObjURL", "ObjUrl"}, links)) {
            return true;
        }
    }
    return false;
}

// One link per record: its first field that holds a plain address.
void OfferRecord(const Json& record, CLinkCollector& links) {
    if (OfferReplaceUrls(record, links)) {
        return;
    }
    if (const std::string* objUrl = StringMember(record, "objURL");
        objUrl != nullptr && OfferObjUrl(*objUrl, links)) {
        return;
    }
    OfferFirstMember(record, {"hoverURL", "middleURL", "thumbURL"}, links);
}

// An answer's records are its "data" array; an HTML page's 'imgInfo' carries one record alone.
void OfferDocument(const Json& document, CLinkCollector& links) {
    if (const Json* records = ArrayMember(document, "data")) {
        for (const Json& record : *records) {
            if (links.Full()) {
                return;
            }
            OfferRecord(record, links);
        }
    } else if (document.is_object()) {
        OfferRecord(document, links);
    }
}

}  // namespace

void ReadBaiduPage(std::string_view page, PageReading& reading) {
    const std::string text = WithoutApostropheEscapes(page);
    if (const auto answer = ParseBoundedJson(text, kKeptMembers, JSON_WHOLE_TEXT)) {
        if (FlagMemberSet(*answer, "antiFlag")) {
            reading.refusal = REFUSAL_SPIDER_FORBIDDEN;
            return;
        }
        if (ArrayMember(*answer, "data") != nullptr) {
            OfferDocument(*answer, reading.links);
        }
    } else {
        // "flip.setData('imgData', {...})" and "app.setData('imgInfo', {'imgData': {...}})".
        static const boost::regex kImgData(R"re('imgData'\s*[,:]\s*)re");
        for (const std::string_view embedded : TextsAfterMarker(text, kImgData)) {
            if (const auto document = ParseBoundedJson(embedded, kKeptMembers, JSON_VALUE_FIRST)) {
                OfferDocument(*document, reading.links);
            }
        }
    }
    if (!reading.links.Empty()) {
        return;
    }
    for (const std::string_view marker : kBlockMarkers) {
        if (page.find(marker) != std::string_view::npos) {
            reading.refusal = REFUSAL_SPIDER_FORBIDDEN;
        }
    }
}

}  // namespace quillmoth::current_formats_internal
