// SPDX-License-Identifier: MIT
#pragma once
// CStringW (UTF-16 in char16_t units) and CStringA (bytes): the string objects of the library's
// interface, in the manner of the framework's string classes. They hold a std::basic_string and
// hand it out without copying (Str(), View()); QString shares the UTF-16 layout of CStringW.
//
// Positions and counts are in code units. Out-of-range positions are clamped as the framework
// does (Mid(10) of a 3-unit text is empty), never undefined.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/format_args.h"
#include "platform/win_types.h"

template <typename CharT>
class CStringT {
  public:
    using XCHAR = CharT;
    using StringType = std::basic_string<CharT>;
    using ViewType = std::basic_string_view<CharT>;

    CStringT() = default;
    // Null is swapped for an empty text because std::basic_string must not be built from a null
    // pointer.
    CStringT(const CharT* text) : m_str(text != nullptr ? text : EmptyText()) {}
    // Takes exactly `length` units, zeros included, so the source needs no terminator. Null, zero
    // or a negative length gives an empty text.
    CStringT(const CharT* text, int length)
        : m_str(text != nullptr && length > 0 ? StringType(text, static_cast<std::size_t>(length))
                                              : StringType()) {}
    // A negative repeat counts as 0; cast directly to size_t it would ask for an enormous string.
    explicit CStringT(CharT ch, int repeat = 1)
        : m_str(static_cast<std::size_t>(std::max(repeat, 0)), ch) {}
    CStringT(const StringType& text) : m_str(text) {}
    CStringT(StringType&& text) noexcept : m_str(std::move(text)) {}
    explicit CStringT(ViewType text) : m_str(text) {}

    // Access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const CharT* GetString() const { return m_str.c_str(); }
    // Implicit, so the object can be passed where a zero-terminated pointer is wanted. A reader of
    // that pointer stops at the first zero unit, even if the text goes on behind it.
    operator const CharT*() const { return m_str.c_str(); }
    // Not clamped: at() throws std::out_of_range for an index at or past the length, and for a
    // negative one, which becomes a huge size_t.
    CharT GetAt(int index) const { return m_str.at(static_cast<std::size_t>(index)); }
    CharT operator[](int index) const { return GetAt(index); }
    void SetAt(int index, CharT ch) { m_str.at(static_cast<std::size_t>(index)) = ch; }

    // The text as a standard string, without a copy.
    const StringType& Str() const& { return m_str; }
    StringType& Str() & { return m_str; }
    // Chosen for a temporary or a moved-from object: the string is moved out, so no reference into
    // a dying object is returned.
    StringType Str() && { return std::move(m_str); }
    ViewType View() const { return m_str; }

    // A writable buffer of at least `minLength` units plus a terminator; ReleaseBuffer(-1) takes
    // the length up to the first zero unit.
    CharT* GetBuffer(int minLength = 0) {
        // Only ever grows, so a smaller minLength keeps the text. The added units are zero, and
        // GetLength() reports the enlarged size until ReleaseBuffer is called.
        if (minLength > GetLength()) {
            m_str.resize(static_cast<std::size_t>(minLength));
        }
        return m_str.data();
    }
    CharT* GetBufferSetLength(int length) {
        // Sets the length exactly, cutting the text or padding it with zero units.
        m_str.resize(static_cast<std::size_t>(std::max(length, 0)));
        return m_str.data();
    }
    void ReleaseBuffer(int newLength = -1) {
        if (newLength < 0) {
            // c_str() has a zero behind the last unit, so the search ends there even when the
            // caller filled the whole buffer.
            newLength = static_cast<int>(std::char_traits<CharT>::length(m_str.c_str()));
        }
        // The length can only shrink here; a newLength beyond the buffer leaves it as it is.
        m_str.resize(std::min(static_cast<std::size_t>(newLength), m_str.size()));
    }

    // Changes.
    CStringT& operator=(const CharT* text) {
        m_str = text != nullptr ? text : EmptyText();
        return *this;
    }
    CStringT& operator+=(const CStringT& text) {
        m_str += text.m_str;
        return *this;
    }
    CStringT& operator+=(const CharT* text) {
        if (text != nullptr) {
            m_str += text;
        }
        return *this;
    }
    CStringT& operator+=(CharT ch) {
        m_str += ch;
        return *this;
    }
    void Append(const CharT* text, int length) {
        if (text != nullptr && length > 0) {
            m_str.append(text, static_cast<std::size_t>(length));
        }
    }
    void Append(const CStringT& text) { m_str += text.m_str; }
    void AppendChar(CharT ch) { m_str += ch; }
    int Insert(int index, const CharT* text) {
        if (text != nullptr) {
            // A negative index inserts at the front and one past the end appends. Unclamped,
            // insert would throw for them.
            m_str.insert(ClampIndex(index), text);
        }
        return GetLength();
    }
    int Insert(int index, CharT ch) {
        m_str.insert(ClampIndex(index), 1, ch);
        return GetLength();
    }
    int Delete(int index, int count = 1) {
        // Unlike Insert, an index outside the text changes nothing. A count that reaches past the
        // end removes what is there.
        if (count > 0 && index >= 0 && index < GetLength()) {
            m_str.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
        }
        return GetLength();
    }
    // Replaces every occurrence, left to right, never searching inserted text; returns the count.
    int Replace(const CharT* oldText, const CharT* newText) {
        // An empty pattern matches at every position, so the loop below would never end.
        if (oldText == nullptr || *oldText == 0) {
            return 0;
        }
        // These are views, not copies, so neither argument may point into this object's own text,
        // which changes during the loop.
        const ViewType oldView(oldText);
        const ViewType newView(newText != nullptr ? newText : EmptyText());
        int count = 0;
        // The search resumes behind the inserted text. Replacing "/" by "//" in "ab/cd/ef" matches
        // at 2, resumes at 4 and finds the second slash, now at 6; the count is 2.
        for (std::size_t at = m_str.find(oldView); at != StringType::npos;
             at = m_str.find(oldView, at + newView.size())) {
            m_str.replace(at, oldView.size(), newView);
            ++count;
        }
        return count;
    }
    int Replace(CharT oldCh, CharT newCh) {
        int count = 0;
        for (CharT& ch : m_str) {
            if (ch == oldCh) {
                ch = newCh;
                ++count;
            }
        }
        return count;
    }
    int Remove(CharT ch) {
        const auto removed = std::erase(m_str, ch);
        return static_cast<int>(removed);
    }
    CStringT& MakeUpper() {
        for (CharT& ch : m_str) {
            // Only a to z change, so the result does not depend on the locale.
            if (ch >= 'a' && ch <= 'z') {
                ch = static_cast<CharT>(ch - 'a' + 'A');
            }
        }
        return *this;
    }
    CStringT& MakeLower() {
        for (CharT& ch : m_str) {
            ch = FoldAscii(ch);
        }
        return *this;
    }
    CStringT& TrimLeft() { return TrimLeft(WhiteSpace()); }
    CStringT& TrimRight() { return TrimRight(WhiteSpace()); }
    // The end is cut first, so the erase at the front has less text to move.
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    CStringT& TrimLeft(const CharT* set) {
        const std::size_t first = m_str.find_first_not_of(Safe(set));
        // npos means that every unit is in the set, and the whole text goes.
        m_str.erase(0, first == StringType::npos ? m_str.size() : first);
        return *this;
    }
    CStringT& TrimRight(const CharT* set) {
        const std::size_t last = m_str.find_last_not_of(Safe(set));
        // For "/pics///" and '/', the last unit to keep is at 4, so the erase starts at 5.
        m_str.erase(last == StringType::npos ? 0 : last + 1);
        return *this;
    }
    CStringT& Trim(const CharT* set) { return TrimRight(set).TrimLeft(set); }
    CStringT& TrimLeft(CharT ch) {
        // Turns the character into a zero-terminated set. A ch of 0 makes the set empty, and
        // nothing is trimmed.
        const CharT set[2] = {ch, 0};
        return TrimLeft(set);
    }
    CStringT& TrimRight(CharT ch) {
        const CharT set[2] = {ch, 0};
        return TrimRight(set);
    }
    CStringT& Trim(CharT ch) { return TrimRight(ch).TrimLeft(ch); }

    // Searching: positions, or -1.
    int Find(CharT ch, int start = 0) const { return ToIndex(m_str.find(ch, ClampIndex(start))); }
    int Find(const CharT* text, int start = 0) const {
        // A start past the end is refused before clamping. Otherwise an empty text would match at
        // the clamped end: position 3 in a 3-unit text searched from 9.
        if (text == nullptr || start > GetLength()) {
            return -1;
        }
        return ToIndex(m_str.find(text, ClampIndex(start)));
    }
    int ReverseFind(CharT ch) const { return ToIndex(m_str.rfind(ch)); }
    int FindOneOf(const CharT* set) const {
        return set == nullptr ? -1 : ToIndex(m_str.find_first_of(set));
    }

    // Pieces.
    CStringT Mid(int first) const { return Mid(first, GetLength()); }
    CStringT Mid(int first, int count) const {
        // `first` is settled before `count`, which is then limited to what remains: Mid(6, 100) of
        // 8 units takes 2. A negative first becomes 0 without shortening the count, so Mid(-2, 3)
        // gives the first three units.
        first = std::clamp(first, 0, GetLength());
        count = std::clamp(count, 0, GetLength() - first);
        return CStringT(
            m_str.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
    }
    CStringT Left(int count) const { return Mid(0, count); }
    CStringT Right(int count) const {
        // Clamped before the subtraction, so the start position lies between 0 and the length.
        count = std::clamp(count, 0, GetLength());
        return Mid(GetLength() - count, count);
    }

    // Comparison: <0, 0, >0 by code unit; NoCase folds ASCII letters only.
    int Compare(const CharT* text) const { return View().compare(ViewType(Safe(text))); }
    int CompareNoCase(const CharT* text) const {
        const ViewType other(Safe(text));
        const std::size_t n = std::min(m_str.size(), other.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Folding goes to lower case, which decides where the signs between the two alphabets
            // sort: '_' comes before every letter here, but after 'A' in Compare.
            const CharT a = FoldAscii(m_str[i]);
            const CharT b = FoldAscii(other[i]);
            if (a != b) {
                return a < b ? -1 : 1;
            }
        }
        // With the common part equal, the shorter text sorts first.
        return m_str.size() == other.size() ? 0 : (m_str.size() < other.size() ? -1 : 1);
    }

    // printf-style formatting (see format_args.h for the conversions); replaces the content.
    template <typename... Args>
    void Format(const CharT* format, const Args&... args) {
        // The extra FormatArg() keeps the array from having zero elements when there are no
        // arguments; sizeof...(Args) leaves it out of the count.
        const FormatArg list[] = {FormatArg(args)..., FormatArg()};
        // Arguments may view this object's own text, as in s.Format(u"%s/", s), so the old content
        // must stay intact until the output is complete.
        StringType out;
        FormatInto(out, Safe(format), list, sizeof...(Args));
        m_str = std::move(out);
    }
    template <typename... Args>
    void AppendFormat(const CharT* format, const Args&... args) {
        // Here the output goes straight into m_str, so no argument may view this object's text.
        const FormatArg list[] = {FormatArg(args)..., FormatArg()};
        FormatInto(m_str, Safe(format), list, sizeof...(Args));
    }

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CStringT& a, const CharT* b) { return a.View() == Safe(b); }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.m_str < b.m_str; }
    friend CStringT operator+(const CStringT& a, const CStringT& b) {
        return CStringT(a.m_str + b.m_str);
    }
    friend CStringT operator+(const CStringT& a, const CharT* b) {
        return CStringT(a.m_str + Safe(b));
    }
    friend CStringT operator+(const CharT* a, const CStringT& b) {
        return CStringT(Safe(a) + b.m_str);
    }
    friend CStringT operator+(const CStringT& a, CharT b) { return CStringT(a.m_str + b); }

  private:
    static const CharT* EmptyText() {
        static constexpr CharT kEmpty[1] = {0};
        return kEmpty;
    }
    static const CharT* Safe(const CharT* text) { return text != nullptr ? text : EmptyText(); }
    static const CharT* WhiteSpace() {
        static constexpr CharT kSpace[] = {' ', '\t', '\r', '\n', '\v', '\f', 0};
        return kSpace;
    }
    static CharT FoldAscii(CharT ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<CharT>(ch - 'A' + 'a') : ch;
    }
    std::size_t ClampIndex(int index) const {
        // The length itself is allowed, since it is the position for inserting at the end.
        return static_cast<std::size_t>(std::clamp(index, 0, GetLength()));
    }
    static int ToIndex(std::size_t position) {
        return position == StringType::npos ? -1 : static_cast<int>(position);
    }

    StringType m_str;
};

using CStringW = CStringT<char16_t>;
using CStringA = CStringT<char>;

// Defined here because the class must be complete, and format_args.h is included before it. The
// argument keeps only a view, so the string must outlive the formatting call.
inline FormatArg::FormatArg(const CStringT<char16_t>& text) : kind(Kind::Wide), wide(text.View()) {}
inline FormatArg::FormatArg(const CStringT<char>& text) : kind(Kind::Narrow), narrow(text.View()) {}
