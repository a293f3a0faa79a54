// SPDX-License-Identifier: MIT
#pragma once
// The engines' readers behind ExtractCurrentLinks (current_formats.h), and what they share.
// Internal to the harvest.

#include <boost/regex.hpp>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cstring.h"
#include "quillmoth/harvest/engines/engine_refusal.h"

namespace quillmoth::current_formats_internal {

// How many embedded JSON documents an HTML page is searched for: enough for every real page,
// few enough that a page full of markers costs a bounded number of parses.
inline constexpr int kMaxEmbeddedDocuments = 4;

// Collects a page's links in order; offers that are not plausible addresses are declined.
class CLinkCollector {
  public:
    // Takes `candidate` (UTF-8) when it is a plain http/https address within the limits of
    // current_formats.h and the page is not full; true when taken.
    bool Offer(std::string_view candidate);
    // No further link fits on the page.
    [[nodiscard]] bool Full() const;
    [[nodiscard]] bool Empty() const { return m_links.empty(); }
    std::vector<CStringW> TakeLinks() { return std::move(m_links); }

  private:
    std::vector<CStringW> m_links;
};

// What a reader made of a page: the links, and a refusal the body itself states. A reader that
// walks many results asks `stopped` (may be empty) between them and ends when it says so.
struct PageReading {
    CLinkCollector links;
    ENUM_REFUSAL_REASON refusal = REFUSAL_NONE;
    std::function<bool()> stopped;
    [[nodiscard]] bool Stopped() const { return stopped && stopped(); }
};

// Offers the string members `names` of `record` in turn until one is taken; true when one was.
bool OfferFirstMember(const nlohmann::json& record, std::initializer_list<std::string_view> names,
                      CLinkCollector& links);

// True when `candidate` begins with "http://" or "https://" (ASCII case ignored) and a host.
[[nodiscard]] bool IsPlainHttpAddress(std::string_view candidate);

// The page's text after each of the first kMaxEmbeddedDocuments matches of `marker`, in page
// order (each runs to the end of the page: the JSON parser finds where its value ends). A
// search the regex library gives up on ends the list.
[[nodiscard]] std::vector<std::string_view> TextsAfterMarker(std::string_view page,
                                                             const boost::regex& marker);

void ReadBaiduPage(std::string_view page, PageReading& reading);
void ReadBingPage(std::string_view page, PageReading& reading);
void ReadSogouPage(std::string_view page, PageReading& reading);
void Read360Page(std::string_view page, PageReading& reading);

}  // namespace quillmoth::current_formats_internal
