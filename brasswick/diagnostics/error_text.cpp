// SPDX-License-Identifier: MIT
// The system text of an error code, into a caller's buffer counted in bytes.

#include <algorithm>
#include <cstring>
#include <string>

#include "brasswick.h"

namespace {

// No caller's buffer receives more than this many bytes.
constexpr DWORD kLargestTextBytes = 10240;

}  // namespace

void GetLastErrorInfo(DWORD errorCode, DWORD capacity, char16_t* destination) {
    if (errorCode == 0 || capacity == 0 || destination == nullptr) {
        return;
    }
    const char16_t* text = SystemErrorText(errorCode);
    if (text == nullptr) {
        return;
    }
    const std::size_t room = std::min(capacity, kLargestTextBytes);
    // A text too long for the room is cut so that its terminator still fits: the buffer never
    // holds an unterminated text.
    const std::size_t roomUnits = room / sizeof(char16_t);
    const std::size_t units =
        roomUnits == 0 ? 0 : std::min(std::char_traits<char16_t>::length(text), roomUnits - 1);
    auto* bytes = reinterpret_cast<unsigned char*>(destination);
    std::memset(bytes, 0, room);
    std::memcpy(bytes, text, units * sizeof(char16_t));
}
