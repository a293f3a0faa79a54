// SPDX-License-Identifier: MIT
#pragma once
// The search for an engine's links in a page's text, in time linear in the text for any input.
//
// Every link pattern is literal pieces joined by lazy runs of non-blank characters ("\S*?"),
// one of those runs being capture group 1. A match thus lies inside one run of non-blank
// characters, and the first match from a position is the first opening piece followed, in the
// same run, by the earliest chain of the other pieces; when an opening has no such chain, no
// later opening of the same run has one either. A pre-scan walks the text once on that basis
// and finds the window of the next match, and Boost.Regex matches the engine's pattern over
// exactly that window (a window that is only the pieces side by side needs no matcher: its link
// is empty). The links are therefore those of an unbounded regex_search loop over the whole
// text, while a run that repeats an opening piece costs one pass instead of one pass per
// opening.

#include <boost/regex.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoth {

// A link pattern taken apart: its literal pieces in order (at least two, none empty) and which
// of the runs between them is the captured link (run i lies between pieces i and i + 1).
struct LinkPatternShape {
    std::vector<std::string> pieces;
    std::size_t capturedRun = 0;
};

// The shape of `pattern` when it is made only of literal characters (a backslash before a
// punctuation character makes it literal), "\S*?" and one "(\S*?)", begins and ends with a
// literal and has a literal between any two runs; otherwise none.
[[nodiscard]] std::optional<LinkPatternShape> ParseLinkPattern(std::string_view pattern);

// One compiled link pattern with what the pre-scan needs: the blank characters as the compiled
// pattern's own traits define "\s", and the pattern's shape.
class CLinkSearch {
  public:
    // Compiles `pattern` (Perl syntax, case-sensitive). A pattern without a usable shape (see
    // ParseLinkPattern, or a piece holding a blank) is searched without the pre-scan.
    explicit CLinkSearch(const std::string& pattern);

    [[nodiscard]] bool HasLinearScan() const { return m_shape.has_value(); }
    [[nodiscard]] const boost::regex& Pattern() const { return m_pattern; }

    // How a search ended.
    enum class Ending {
        End,      // the end of the text was reached
        Visitor,  // `visit` returned false
        Stopped,  // `stopped` returned true
    };

    // Called with capture group 1 of every match, in text order, each match searched from the
    // end of the previous capture (the first from the start of `text`); returns false to end
    // the search.
    using Visitor = std::function<bool(std::string_view link)>;

    // Searches all of `text`. `stopped` (may be empty) is asked before every match and after
    // every kStopCheckBytes of text scanned without one. `*found` (may be null) tells whether
    // any match was found. A match that the regex library refuses to complete (its complexity
    // limit, any of its exceptions) is passed over; without the pre-scan such a failure ends
    // the search as if no further match existed.
    Ending ForEachLink(std::string_view text, const Visitor& visit,
                       const std::function<bool()>& stopped, bool* found = nullptr) const;

    static constexpr std::size_t kStopCheckBytes = 1u << 20;

  private:
    struct Window {
        std::size_t begin;
        std::size_t end;
        bool bare;  // every run of the match is empty
    };
    enum class Step { Found, NotYet, None };

    // The window of the first match that begins at or after `*position` and before `limit`:
    // Found with `*window` set; NotYet with `*position` moved on to where the scan goes on; None
    // when the text holds no further match.
    Step NextWindow(std::string_view text, std::size_t limit, std::size_t* position,
                    Window* window) const;
    // The first occurrence of `piece` at or after `from` that no blank precedes on the way; npos
    // and `*blank` set to the blank (or the end of the text) that ends the run first.
    std::size_t FindInRun(std::string_view text, std::size_t from, const std::string& piece,
                          std::size_t* blank) const;
    Ending ForEachLinkUnbounded(std::string_view text, const Visitor& visit,
                                const std::function<bool()>& stopped, bool* found) const;

    boost::regex m_pattern;
    bool m_bBlank[256] = {};
    std::optional<LinkPatternShape> m_shape;
};

}  // namespace quillmoth
