// SPDX-License-Identifier: MIT
// Conversions between the ANSI code page, UTF-8 and UTF-16. Every conversion touching UTF-8 or
// ANSI goes through UTF-16; the steps are the platform's MultiByteToWideChar and
// WideCharToMultiByte.

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "brasswick.h"
#include "platform/code_page.h"

using platform::CP_ACP;
using platform::CP_UTF8;
using platform::MB_PRECOMPOSED;
using platform::MultiByteToWideChar;
using platform::Utf8ToAnsi;
using platform::WideCharToMultiByte;

namespace {

// Call this straight after the platform call that failed, since a later call may change the last
// error. The fallback matters when that error is zero: returning it as it stands would report a
// failed conversion as ERROR_SUCCESS.
DWORD LastErrorOr(DWORD fallback) {
    const DWORD code = GetLastError();
    return code != ERROR_SUCCESS ? code : fallback;
}

// Converts a terminated narrow source into a new wide text (measure, convert).
DWORD NarrowToWide(UINT codePage, const char* source, CStringW* result) {
    // A length of -1 makes the platform read up to the terminator and count it, so "abc" measures
    // 4 and an empty source measures 1. Zero can therefore only mean failure. With flags 0,
    // malformed input is replaced rather than refused.
    const int measured = MultiByteToWideChar(codePage, 0, source, -1, nullptr, 0);
    if (measured == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    // The text is built in a local and moved out only after both passes succeed, so on failure the
    // caller's string keeps its old value.
    CStringW text;
    char16_t* buffer = text.GetBufferSetLength(measured);
    if (MultiByteToWideChar(codePage, 0, source, -1, buffer, measured) == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    // The buffer was sized with the terminator included. This call sets the length back to the
    // first zero, so "abc" ends with length 3 and not 4.
    text.ReleaseBuffer();
    *result = std::move(text);
    return ERROR_SUCCESS;
}

// Mirror of NarrowToWide, with the same measure, convert and move order. The two trailing null
// arguments leave the choice of default character to the platform and ask for no report of its
// use; for UTF-8 the platform accepts nothing but null there.
DWORD WideToNarrow(UINT codePage, const char16_t* source, CStringA* result) {
    const int measured = WideCharToMultiByte(codePage, 0, source, -1, nullptr, 0, nullptr, nullptr);
    if (measured == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    CStringA text;
    char* buffer = text.GetBufferSetLength(measured);
    if (WideCharToMultiByte(codePage, 0, source, -1, buffer, measured, nullptr, nullptr) == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    text.ReleaseBuffer();
    *result = std::move(text);
    return ERROR_SUCCESS;
}

// Terminated source into a caller's buffer: 122 before anything is written when it does not fit.
template <typename Measure, typename Convert>
DWORD IntoBuffer(Measure measure, Convert convert, DWORD capacity) {
    // The measured size includes the terminator because the lambdas passed in convert with length
    // -1. Both lambdas must use the same source, code page and flags, or this size would not match
    // what the second one writes.
    const int measured = measure();
    if (measured == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    // For "abc" the size is 4: a capacity of 3 is refused here, while a capacity of 4 passes.
    if (static_cast<DWORD>(measured) > capacity) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // The conversion is given the measured size and not the full capacity, so the rest of a larger
    // buffer stays as it was.
    return convert(measured) == 0 ? LastErrorOr(ERROR_INVALID_PARAMETER) : ERROR_SUCCESS;
}

}  // namespace

// Capacity is counted in UTF-16 units, terminator included.
DWORD CharToWideChar(const char* source, DWORD capacity, char16_t* destination) {
    // A zero capacity is a bad argument (87) and not a short buffer (122), so callers can tell the
    // two apart.
    if (source == nullptr || destination == nullptr || capacity == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return IntoBuffer(
        [&] { return MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0); },
        [&](int n) { return MultiByteToWideChar(CP_ACP, 0, source, -1, destination, n); },
        capacity);
}

// Capacity is counted in bytes, terminator included: one Chinese character of three UTF-8 bytes
// needs 4.
DWORD WideCharToUTF8(const char16_t* source, DWORD capacity, char* destination) {
    if (source == nullptr || destination == nullptr || capacity == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return IntoBuffer(
        [&] { return WideCharToMultiByte(CP_UTF8, 0, source, -1, nullptr, 0, nullptr, nullptr); },
        [&](int n) {
            return WideCharToMultiByte(CP_UTF8, 0, source, -1, destination, n, nullptr, nullptr);
        },
        capacity);
}

// Runs CharToWideChar into a temporary and then WideCharToUTF8 into the caller's buffer. The
// destination is not touched until the first step has succeeded.
DWORD CharToUTF8(const char* source, DWORD capacity, char* destination) {
    if (source == nullptr || destination == nullptr || capacity == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::size_t length = std::strlen(source);
    std::vector<char16_t> wide;
    try {
        // Twice the byte count leaves room for the terminator from one byte upward: "a" gets 2
        // units and needs 2, a double-byte character gets 4 and needs 2.
        wide.assign(2 * length, 0);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
    // An empty source gives a temporary of capacity 0, which the first step refuses with 87.
    const DWORD status = CharToWideChar(source, static_cast<DWORD>(wide.size()), wide.data());
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The first step left a terminator in the temporary, which this call relies on to find the
    // end. A capacity too small for the UTF-8 text is reported from here.
    return WideCharToUTF8(wide.data(), capacity, destination);
}

// On entry count holds the destination's capacity in units, on success the units written; on
// failure it is unchanged. The source is counted, so the result has a terminator only if the
// source bytes include a zero.
DWORD UTF8ToUnicode(const char* source, DWORD sourceBytes, char16_t* destination, DWORD* count) {
    if (source == nullptr || sourceBytes == 0 || destination == nullptr || count == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const int bytes = static_cast<int>(sourceBytes);
    // A UTF-8 byte yields at most one unit: with that much room the measuring pass is not needed.
    int capacity = static_cast<int>(std::min<DWORD>(*count, 0x7FFFFFFF));
    // Only a capacity below the byte count needs measuring. "ab" with count 1 measures 2 and is
    // refused before anything is written; four bytes with count 4 go straight to the conversion.
    if (*count < sourceBytes) {
        const int measured = MultiByteToWideChar(CP_UTF8, 0, source, bytes, nullptr, 0);
        if (measured == 0) {
            return LastErrorOr(ERROR_INVALID_PARAMETER);
        }
        if (static_cast<DWORD>(measured) > *count) {
            return ERROR_INSUFFICIENT_BUFFER;
        }
        capacity = measured;
    }
    const int written = MultiByteToWideChar(CP_UTF8, 0, source, bytes, destination, capacity);
    if (written == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    *count = static_cast<DWORD>(written);
    return ERROR_SUCCESS;
}

// Count is output only: its incoming value is not read, so the caller must really own two bytes
// for each source unit. No terminator is added to a counted source.
DWORD WideCharToChar(const char16_t* source, DWORD sourceUnits, char* destination, DWORD* count) {
    if (source == nullptr || sourceUnits == 0 || destination == nullptr || count == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The caller provides two bytes per unit; converting straight into that room spares the
    // measuring pass, and a result that would need more is refused rather than overrun.
    const DWORD room = std::min<DWORD>(2 * sourceUnits, 0x7FFFFFFF);
    const int written = WideCharToMultiByte(CP_ACP, 0, source, static_cast<int>(sourceUnits),
                                            destination, static_cast<int>(room), nullptr, nullptr);
    // A result too large for the room also arrives here as zero, and the last error then supplies
    // 122. One zero width space under GB18030 has room for 2 bytes and needs 4.
    if (written == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    *count = static_cast<DWORD>(written);
    return ERROR_SUCCESS;
}

// Like WideCharToChar, this takes the room from the source length and uses count only for output,
// leaving it unchanged on failure.
DWORD UTF8ToChar(const char* source, DWORD sourceBytes, char* destination, DWORD* count) {
    if (source == nullptr || sourceBytes == 0 || destination == nullptr || count == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // Doubling 0x3FFFFFFF gives 0x7FFFFFFE, which still fits the int passed below; a larger source
    // would overflow it.
    if (sourceBytes > 0x3FFFFFFF) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // UTF-8 to UTF-16 to ANSI in one pass of the platform's, which converts the same way the two
    // steps do but lets ASCII through untouched. Two bytes per UTF-8 source byte is the caller's
    // room.
    const int written = Utf8ToAnsi(source, static_cast<int>(sourceBytes), destination,
                                   static_cast<int>(2 * sourceBytes));
    if (written == 0) {
        return LastErrorOr(ERROR_INVALID_PARAMETER);
    }
    *count = static_cast<DWORD>(written);
    return ERROR_SUCCESS;
}

// The string forms size the result themselves, so they need no capacity, and an empty source
// succeeds with an empty string.
DWORD CharToWideCharString(const char* source, CStringW* result) {
    if (source == nullptr || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return NarrowToWide(CP_ACP, source, result);
}

DWORD WideCharToCharString(const char16_t* source, CStringA* result) {
    if (source == nullptr || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return WideToNarrow(CP_ACP, source, result);
}

DWORD UTF8ToUnicodeString(const char* source, CStringW* result) {
    if (source == nullptr || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return NarrowToWide(CP_UTF8, source, result);
}

DWORD WideCharToUTF8String(const char16_t* source, CStringA* result) {
    if (source == nullptr || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return WideToNarrow(CP_UTF8, source, result);
}

// Unlike CharToUTF8, this accepts an empty source, because the wide step allocates what it
// measures, terminator included.
DWORD CharToUTF8String(const char* source, CStringA* result) {
    if (source == nullptr || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    CStringW wide;
    const DWORD status = CharToWideCharString(source, &wide);
    return status != ERROR_SUCCESS ? status : WideCharToUTF8String(wide, result);
}

DWORD UTF8ToCharString(const char* source, CStringA* result) {
    if (source == nullptr || result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    CStringW wide;
    const DWORD status = UTF8ToUnicodeString(source, &wide);
    return status != ERROR_SUCCESS ? status : WideCharToCharString(wide, result);
}

// The status is dropped, so a failed conversion returns an empty string, just as an empty source
// does. Text behind an embedded zero is not converted.
CStringW CStrA2CStrW(const CStringA& source) {
    CStringW result;
    NarrowToWide(CP_ACP, source.GetString(), &result);
    return result;
}

CStringA CStrW2CStrA(const CStringW& source) {
    CStringA result;
    WideToNarrow(CP_ACP, source.GetString(), &result);
    return result;
}

// The caller owns the returned array and must release it with delete[]. Null stands for a failed
// conversion and for failed allocation alike.
char16_t* AnsiToUnicode(const char* source) {
    // The flag must be the same in both passes, since the array is sized from this one.
    const int measured = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, source, -1, nullptr, 0);
    if (measured == 0) {
        return nullptr;
    }
    char16_t* array = new (std::nothrow) char16_t[static_cast<std::size_t>(measured)];
    if (array == nullptr) {
        return nullptr;
    }
    // The array has no owner yet, so it must be freed here before null is returned.
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, source, -1, array, measured) == 0) {
        delete[] array;
        return nullptr;
    }
    return array;
}

// Same ownership and null result as AnsiToUnicode. The size comes from the measuring pass and
// includes the terminator.
char* UnicodeToAnsi(const char16_t* source) {
    const int measured = WideCharToMultiByte(CP_ACP, 0, source, -1, nullptr, 0, nullptr, nullptr);
    if (measured == 0) {
        return nullptr;
    }
    char* array = new (std::nothrow) char[static_cast<std::size_t>(measured)];
    if (array == nullptr) {
        return nullptr;
    }
    if (WideCharToMultiByte(CP_ACP, 0, source, -1, array, measured, nullptr, nullptr) == 0) {
        delete[] array;
        return nullptr;
    }
    return array;
}

// Converts up to the first zero byte only, as c_str() is read as terminated text. The result is
// replaced in any case, and is empty if the conversion fails.
void Ascii2WideString(const std::string& source, std::u16string& result) {
    CStringW wide;
    NarrowToWide(CP_ACP, source.c_str(), &wide);
    result = std::move(wide).Str();
}
