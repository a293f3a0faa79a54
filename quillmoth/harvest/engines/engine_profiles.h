// SPDX-License-Identifier: MIT
#pragma once
// The engine profile table: everything in which the four engines differ, as data. The crawl
// (engine_crawl.h), the page harvest (page_harvest.h) and the run control read it; a new engine
// would be a new row.

#include <cstdint>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/search_engine.h"

namespace quillmoth {

// How a captured link becomes the address that is downloaded, and where the file name is taken.
enum ENUM_LINK_PROCESSING : int {
    LINK_DECODE_CLEAN_NAME,  // Baidu: decode (obfuscated links only), clean up, then name
    LINK_NAME_CLEAN,         // Bing, Sogou: name from the link as captured, then clean up
    LINK_CLEAN_NAME,         // 360: clean up, then name
};

// One argument of a request-path template.
struct PathArgument {
    enum Kind { Keyword, HostName, Number, Received };
    Kind kind = Keyword;
    std::int32_t factor = 0;  // Number: factor x k + offset for the k-th follow-up page
    std::int32_t offset = 0;
};

// A request-path format text ("%s" text, "%d" number, "%x" number in lower-case hexadecimal,
// "%%" one percent sign) and its arguments in order (at most four).
struct PathTemplate {
    const char16_t* format;
    PathArgument arguments[4];
    int argumentCount;
};

// `path` formatted for page k: the percent-encoded keyword, the host name (the host alone,
// without scheme and port), the numbers factor x k + offset, and `received` (the results the
// crawl has received so far) for a Received argument.
[[nodiscard]] CStringW FormatPathTemplate(const PathTemplate& path, const CStringW& keyword,
                                          const CStringW& hostName, std::int32_t k,
                                          std::int32_t received = 0);

using KeywordEncoder = void (*)(const CStringW& keyword, CStringW& encoded);

struct EngineProfile {
    ENUM_SEARCH_ENGINE engine;
    const char16_t* name;          // log texts and the engine folder
    const char16_t* sessionAgent;  // agent of the worker's internet session
    const char16_t* startLine;
    const char16_t* endLine;
    const char* hostSetting;  // environment variable holding scheme://host[:port]
    const char* defaultHost;  // used when the setting is unset or empty
    KeywordEncoder encodeKeyword;
    PathTemplate firstPage;
    PathTemplate followUpPage;
    bool pageIsUtf8;          // the page is converted from UTF-8 to ANSI before matching
    const char* linkPattern;  // capture group 1 is the link
    ENUM_LINK_PROCESSING linkProcessing;
    const char16_t* progressLine;  // keyword, page number, picture number, outcome
    const char16_t* noResultsLine;
};

// The profile of `engine` (one of the four values).
[[nodiscard]] const EngineProfile& GetEngineProfile(ENUM_SEARCH_ENGINE engine);

// The request path of the first page (`followUp` 0) or of the k-th follow-up page (k >= 1):
// the template formatted with the percent-encoded keyword, the host name (the host alone,
// without scheme and port) and the page's numbers.
[[nodiscard]] CStringW FormatRequestPath(const EngineProfile& profile, const CStringW& keyword,
                                         const CStringW& hostName, std::int32_t followUp);

// Text lines shared by every engine.
inline constexpr const char16_t* kOutcomeSuccess = u"成功!";
inline constexpr const char16_t* kOutcomeFailure = u"失败! 图片URL为:%s";
// Outcomes of a run that builds a picture set (picture_set_rules.h): a picture the run had
// already, and one smaller than the least size or length asked for.
inline constexpr const char16_t* kOutcomeDuplicate = u"重复!";
inline constexpr const char16_t* kOutcomeTooSmall = u"尺寸过小!";
inline constexpr const char16_t* kOutcomeCorrupt = u"图片已损坏!";
inline constexpr const char16_t* kOutcomeNearDuplicate = u"近似重复!";
inline constexpr const char16_t* kOutcomeOptedOut = u"不许用于AI!";
// The engine's name, its folder and the reason the folder cannot take pictures.
inline constexpr const char16_t* kFolderUnusableLine = u"%s图片保存目录无法使用：%s，原因是：%s";

}  // namespace quillmoth
