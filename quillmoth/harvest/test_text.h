#pragma once
// Test support shared by the harvest's and the console's tests: wide text as UTF-8 for
// readable failures, and counting occurrences.

#include <string>

#include "brasswick.h"

inline std::string U8(const CStringW& text) {
    CStringA utf8;
    (void)WideCharToUTF8String(text, &utf8);
    return utf8.Str();
}

inline int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}
