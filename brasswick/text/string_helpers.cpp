// SPDX-License-Identifier: MIT
// Bounded copy and append of wide text, byte search, replace-all, the digit test.

#include <string>

#include "brasswick.h"

// The capacity is that of the whole destination in char16_t units, text already there and
// terminator included. The destination must be terminated on entry, since its length is measured
// first.
DWORD AppendString(const char16_t* source, DWORD capacity, char16_t* destination) {
    if (destination == nullptr || source == nullptr || capacity == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::size_t sourceLength = std::char_traits<char16_t>::length(source);
    const std::size_t destinationLength = std::char_traits<char16_t>::length(destination);
    // "abcd" plus "efg" needs 4 + 3 + 1 = 8 units; with 7 the call returns before writing, so the
    // old text stays whole.
    if (sourceLength + destinationLength + 1 > capacity) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // One unit more than the length brings the terminator along. The two ranges must not overlap.
    std::char_traits<char16_t>::copy(destination + destinationLength, source, sourceLength + 1);
    return ERROR_SUCCESS;
}

DWORD CopyString(const char16_t* source, DWORD capacity, char16_t* destination) {
    if (destination == nullptr || source == nullptr || capacity == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::size_t length = 0;
    // The bound is tested before the source is read, so at most capacity - 1 source units are
    // looked at. Longer text is cut and still reported as success: "0123456789" with capacity 4
    // becomes "012".
    while (length + 1 < capacity && source[length] != 0) {
        ++length;
    }
    // Uses move, not copy, so source and destination may overlap.
    std::char_traits<char16_t>::move(destination, source, length);
    destination[length] = 0;
    return ERROR_SUCCESS;
}

std::int32_t memfind(const char* data, const char* pattern, std::int32_t dataLength,
                     std::int32_t patternLength) {
    if (data == nullptr || dataLength <= 0 || patternLength < 0 ||
        (pattern == nullptr && patternLength > 0)) {
        return -1;
    }
    for (std::int32_t position = 0; position < dataLength; ++position) {
        std::int32_t matched = 0;
        // The data bound comes before the comparison, so a partial match at the end stops there.
        // An empty pattern matches at once, at position 0.
        while (matched < patternLength && position + matched < dataLength &&
               data[position + matched] == pattern[matched]) {
            ++matched;
        }
        if (matched == patternLength) {
            return position;
        }
    }
    return -1;
}

std::u16string& replace_all(std::u16string& text, const std::u16string& oldText,
                            const std::u16string& newText) {
    if (oldText.empty()) {
        return text;
    }
    // Without new occurrences there are never more replacements than units in the text.
    const std::size_t maxRounds = text.size() + 1;
    for (std::size_t round = 0; round < maxRounds; ++round) {
        // Searches from the start again each round, so occurrences formed by a replacement are
        // replaced too: "aaa" with "aa" to "a" goes to "aa" and then to "a".
        const std::size_t at = text.find(oldText);
        if (at == std::u16string::npos) {
            break;
        }
        text.replace(at, oldText.size(), newText);
    }
    return text;
}

std::u16string& replace_all_distinct(std::u16string& text, const std::u16string& oldText,
                                     const std::u16string& newText) {
    if (oldText.empty()) {
        return text;
    }
    // Resumes behind the inserted text, which is therefore not searched again. The loop ends even
    // when the new text contains the old: "abab" with "ab" to "abab" gives "abababab".
    for (std::size_t at = text.find(oldText); at != std::u16string::npos;
         at = text.find(oldText, at + newText.size())) {
        text.replace(at, oldText.size(), newText);
    }
    return text;
}

// Returns 1 when all units are ASCII digits, which includes empty text, and 0 at the first other
// unit.
std::int32_t IsStringHasNoDigit(CStringW text) {
    for (char16_t ch : text.View()) {
        if (ch < u'0' || ch > u'9') {
            return 0;
        }
    }
    return 1;
}
