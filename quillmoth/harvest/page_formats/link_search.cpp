// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/page_formats/link_search.h"

#include <exception>

namespace quillmoth {

namespace {

// Finds the links of a page by splitting the work between a plain text scan and the regex library.
// The constructor compiles the pattern, records which bytes are blank and keeps the shape from
// ParseLinkPattern if the scan can use it. ForEachLink then asks NextWindow for one candidate
// stretch at a time, which FindInRun builds piece by piece, and lets the library match inside that
// stretch. Without a shape it hands the whole job to ForEachLinkUnbounded. Both loops go on from
// the end of the last capture, and they report through the same visitor, stop function and found
// flag.
constexpr std::string_view kRun = R"(\S*?)";
constexpr std::string_view kCapturedRun = R"((\S*?))";
// Characters with a meaning of their own in Perl syntax outside a bracket expression.
constexpr std::string_view kSpecial = R"(.[]{}()\*+?|^$)";

bool IsAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

}  // namespace

std::optional<LinkPatternShape> ParseLinkPattern(std::string_view pattern) {
    LinkPatternShape shape;
    // The last piece is the one being built. It starts empty, and each run closes it and opens the
    // next.
    shape.pieces.emplace_back();
    bool captured = false;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::string_view rest = pattern.substr(at);
        const bool capturedRun = rest.starts_with(kCapturedRun);
        // Runs are looked for before escapes, because "\S*?" itself begins with a backslash and
        // would be refused below as a class escape.
        if (capturedRun || rest.starts_with(kRun)) {
            // An empty piece here means that the pattern opens with a run or that two runs touch.
            // The scan needs a literal before each run to know where the run starts.
            if (shape.pieces.back().empty() || (capturedRun && captured)) {
                return std::nullopt;
            }
            if (capturedRun) {
                captured = true;
                // A run takes the number of the piece before it: "a(\S*?)b" gives the pieces "a"
                // and "b" and captured run 0.
                shape.capturedRun = shape.pieces.size() - 1;
            }
            shape.pieces.emplace_back();
            at += capturedRun ? kCapturedRun.size() : kRun.size();
            continue;
        }
        const char c = pattern[at];
        if (c == '\\') {
            // A backslash before a letter or digit, as in "\d", has a meaning of its own in Perl
            // syntax and is no literal. One at the very end has nothing to escape.
            if (at + 1 == pattern.size() || !IsAsciiPunctuation(pattern[at + 1])) {
                return std::nullopt;
            }
            shape.pieces.back() += pattern[at + 1];
            at += 2;
            continue;
        }
        if (kSpecial.find(c) != std::string_view::npos) {
            return std::nullopt;
        }
        shape.pieces.back() += c;
        ++at;
    }
    if (!captured || shape.pieces.size() < 2 || shape.pieces.back().empty()) {
        return std::nullopt;
    }
    return shape;
}

CLinkSearch::CLinkSearch(const std::string& pattern) : m_pattern(pattern) {
    // "\s" as the pattern's own traits and locale read it, asked of the regex library itself.
    boost::regex blank;
    // The locale is set before the expression is assigned, because imbue discards an expression
    // the object already holds.
    blank.imbue(m_pattern.getloc());
    blank.assign(R"(\s)");
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        m_bBlank[code] = boost::regex_match(&c, &c + 1, blank);
    }
    m_shape = ParseLinkPattern(pattern);
    if (m_shape) {
        for (const std::string& piece : m_shape->pieces) {
            for (const char c : piece) {
                if (m_bBlank[static_cast<unsigned char>(c)]) {
                    m_shape.reset();  // the pre-scan ends a run at every blank
                    return;
                }
            }
        }
    }
}

std::size_t CLinkSearch::FindInRun(std::string_view text, std::size_t from,
                                   const std::string& piece, std::size_t* blank) const {
    const char first = piece.front();
    for (std::size_t at = from; at < text.size(); ++at) {
        const char c = text[at];
        // The blank test comes first, so the search cannot leave the run. Pieces hold no blanks
        // themselves, so a match cannot reach across one either.
        if (m_bBlank[static_cast<unsigned char>(c)]) {
            *blank = at;
            return std::string_view::npos;
        }
        // The first byte is compared before the whole piece to keep the walk cheap. A piece cut
        // off by the end of the text compares unequal.
        if (c == first && text.compare(at, piece.size(), piece) == 0) {
            return at;
        }
    }
    *blank = text.size();
    return std::string_view::npos;
}

CLinkSearch::Step CLinkSearch::NextWindow(std::string_view text, std::size_t limit,
                                          std::size_t* position, Window* window) const {
    const std::vector<std::string>& pieces = m_shape->pieces;
    std::size_t from = *position;
    while (true) {
        const std::size_t begin = text.find(pieces.front(), from);
        if (begin == std::string_view::npos) {
            return Step::None;
        }
        // An opening at or past the limit is handed back as the new position. The caller can then
        // ask its stop function first, and the next call finds the opening at once.
        if (begin >= limit) {
            *position = begin;
            return Step::NotYet;
        }
        std::size_t at = begin + pieces.front().size();
        bool chained = true;
        bool bare = true;
        for (std::size_t index = 1; index < pieces.size(); ++index) {
            std::size_t blank = 0;
            // Taking the earliest occurrence of each piece leaves the most text for the pieces
            // after it, so if this chain fails, no other chain from this opening succeeds.
            const std::size_t found = FindInRun(text, at, pieces[index], &blank);
            if (found == std::string_view::npos) {
                // No later opening of this run can be completed either: go on after it.
                from = blank;
                chained = false;
                break;
            }
            // The window stays bare only while each piece starts exactly where the previous one
            // ended.
            bare = bare && found == at;
            at = found + pieces[index].size();
        }
        if (chained) {
            *window = Window{begin, at, bare};
            return Step::Found;
        }
        if (from >= limit) {
            *position = from;
            return Step::NotYet;
        }
    }
}

CLinkSearch::Ending CLinkSearch::ForEachLink(std::string_view text, const Visitor& visit,
                                             const std::function<bool()>& stopped,
                                             bool* found) const {
    if (found != nullptr) {
        *found = false;
    }
    if (!m_shape) {
        return ForEachLinkUnbounded(text, visit, stopped, found);
    }
    std::size_t position = 0;
    boost::cmatch match;
    while (true) {
        if (stopped && stopped()) {
            return Ending::Stopped;
        }
        Window window{};
        // The remaining length is compared, not position + kStopCheckBytes, so the sum is formed
        // only when it stays inside the text.
        const std::size_t limit =
            text.size() - position > kStopCheckBytes ? position + kStopCheckBytes : text.size();
        const Step step = NextWindow(text, limit, &position, &window);
        if (step == Step::None) {
            return Ending::End;
        }
        if (step == Step::NotYet) {
            continue;
        }
        if (window.bare) {
            // Nothing but the pieces side by side: the pattern can only match it with every run
            // empty, so the link is empty and ends where its run begins. A page of millions of
            // these costs no call of the matcher each.
            std::size_t linkEnd = window.begin;
            // The captured run begins after the pieces up to and including its own number. For
            // Baidu's "objURL":"" at offset 0 that is one piece of 10 bytes, so the empty link
            // lies at 10 and the search goes on at the closing quote.
            for (std::size_t index = 0; index <= m_shape->capturedRun; ++index) {
                linkEnd += m_shape->pieces[index].size();
            }
            if (found != nullptr) {
                *found = true;
            }
            if (!visit(text.substr(linkEnd, 0))) {
                return Ending::Visitor;
            }
            position = linkEnd;
            continue;
        }
        bool matched = false;
        try {
            // The match begins where the window does: anchored there, the library skips its
            // own search for a starting point.
            matched = boost::regex_search(text.data() + window.begin, text.data() + window.end,
                                          match, m_pattern, boost::match_continuous);
        } catch (const std::exception&) {
            position = window.end;  // a link the library will not complete is passed over
            continue;
        }
        if (!matched || !match[1].matched) {
            // One byte past the opening guarantees progress, while later openings inside the same
            // window still get their turn.
            position = window.begin + 1;
            continue;
        }
        if (found != nullptr) {
            *found = true;
        }
        if (!visit(std::string_view(match[1].first, static_cast<std::size_t>(match[1].length())))) {
            return Ending::Visitor;
        }
        // The search goes on from the end of the capture, not of the match, so the closing piece
        // can also open the next link: "objURL":"a"objURL":"b" gives both a and b, although they
        // share a quote.
        position = static_cast<std::size_t>(match[1].second - text.data());
    }
}

// The plain search loop for patterns without a shape. It has no window to skip when the library
// throws, so a failure ends it, and `stopped` is asked only between matches.
CLinkSearch::Ending CLinkSearch::ForEachLinkUnbounded(std::string_view text, const Visitor& visit,
                                                      const std::function<bool()>& stopped,
                                                      bool* found) const {
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    boost::cmatch match;
    while (true) {
        if (stopped && stopped()) {
            return Ending::Stopped;
        }
        try {
            if (!boost::regex_search(position, end, match, m_pattern)) {
                return Ending::End;
            }
        } catch (const std::exception&) {
            return Ending::End;  // complexity limit or another failure: no further match
        }
        if (found != nullptr) {
            *found = true;
        }
        if (!visit(std::string_view(match[1].first, static_cast<std::size_t>(match[1].length())))) {
            return Ending::Visitor;
        }
        // A pattern that can match empty must not hold the search in place.
        if (match[1].second <= position) {
            // With "(\S*?)b" on "bb" the first capture is empty and ends where the search began.
            // It is visited once, and then the search ends.
            return Ending::End;
        }
        position = match[1].second;
    }
}

}  // namespace quillmoth
