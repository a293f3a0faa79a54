// SPDX-License-Identifier: MIT
// Hexadecimal text of bytes and the percent-encoding of the search keywords.

#include <algorithm>
#include <new>
#include <vector>

#include "brasswick.h"

namespace {

constexpr char16_t kUpperDigits[] = u"0123456789ABCDEF";
constexpr char16_t kLowerDigits[] = u"0123456789abcdef";

// Appends to what result already holds. Every byte is encoded, letters and digits included, so 'a'
// becomes %61, and each byte takes three characters.
void AppendPercentEncoded(const CStringA& bytes, CStringW& result) {
    std::u16string& out = result.Str();
    out.reserve(out.size() + 3 * static_cast<std::size_t>(bytes.GetLength()));
    for (char ch : bytes.View()) {
        // Where char is signed, a byte such as E6 would be negative, and shifting it would give a
        // negative index into the digit table.
        const auto byte = static_cast<unsigned char>(ch);
        out += u'%';
        out += kUpperDigits[byte >> 4];
        out += kUpperDigits[byte & 0x0F];
    }
}

}  // namespace

void String2UTF8Hex(const CStringW& source, CStringW& result) {
    CStringA bytes;
    // A text that cannot be converted appends nothing: the bytes stay empty.
    (void)WideCharToUTF8String(source.GetString(), &bytes);
    AppendPercentEncoded(bytes, result);
}

void String2ANSIHex(const CStringW& source, CStringW& result) {
    CStringA bytes;
    (void)WideCharToCharString(source.GetString(), &bytes);
    AppendPercentEncoded(bytes, result);
}

DWORD ByteToHexString(const BYTE* data, DWORD length, DWORD capacity, char16_t* destination) {
    if (data == nullptr || length == 0 || capacity == 0 || destination == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // Two digits per byte plus the terminator, computed in 64 bits so that a huge length cannot
    // wrap to a small number. Passing this check also keeps length below 2^31, so the 32-bit
    // indexes in the loop cannot wrap.
    if (static_cast<std::uint64_t>(capacity) < 2ull * length + 1) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    for (DWORD i = 0; i < length; ++i) {
        destination[2 * i] = kLowerDigits[data[i] >> 4];
        destination[2 * i + 1] = kLowerDigits[data[i] & 0x0F];
    }
    destination[2 * static_cast<std::size_t>(length)] = 0;
    return ERROR_SUCCESS;
}

DWORD GetIsHexChar(char16_t character, bool* isHex) {
    if (isHex == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *isHex = (character >= u'0' && character <= u'9') || (character >= u'A' && character <= u'F') ||
             (character >= u'a' && character <= u'f');
    return ERROR_SUCCESS;
}

// A character that is no digit also sets the value to 0, the same as for '0', so callers must look
// at the status.
DWORD HexCharToInteger(char16_t character, DWORD* value) {
    if (value == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (character >= u'0' && character <= u'9') {
        *value = character - u'0';
    } else if (character >= u'A' && character <= u'F') {
        *value = character - u'A' + 10;
    } else if (character >= u'a' && character <= u'f') {
        *value = character - u'a' + 10;
    } else {
        *value = 0;
        return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

DWORD HexStringToByte(const char16_t* source, DWORD capacity, BYTE* destination) {
    if (source == nullptr || capacity == 0 || destination == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::size_t length = std::char_traits<char16_t>::length(source);
    // Capacity counts bytes, two characters each. Five characters pass with a capacity of 2 and
    // are refused later by the loop; an empty string succeeds and writes nothing.
    if (capacity < length / 2) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // Decoding goes into a separate buffer first, so an invalid digit near the end leaves the
    // destination untouched.
    std::vector<BYTE> bytes;
    try {
        bytes.assign(length / 2, 0);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
    // With an odd length the last digit pairs with the terminator, which is no digit.
    for (std::size_t i = 0; i < length; i += 2) {
        DWORD high = 0;
        DWORD low = 0;
        if (HexCharToInteger(source[i], &high) != ERROR_SUCCESS ||
            HexCharToInteger(source[i + 1], &low) != ERROR_SUCCESS) {
            return ERROR_INVALID_PARAMETER;
        }
        // Example: "1F" gives 1 * 16 + 15 = 31.
        bytes[i / 2] = static_cast<BYTE>(high * 16 + low);
    }
    std::copy_n(bytes.begin(), length / 2, destination);
    return ERROR_SUCCESS;
}

DWORD GetIsByteArrayAllZero(const BYTE* data, DWORD length, bool* allZero) {
    if (data == nullptr || length == 0 || allZero == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *allZero = std::find_if(data, data + length, [](BYTE b) { return b != 0; }) == data + length;
    return ERROR_SUCCESS;
}

// Reads the bytes as a number with the most significant byte first. The result 0 covers null data,
// a negative or zero length and a zero byte alike.
std::uint64_t GetXBytesToInt(const BYTE* data, std::int32_t length) {
    if (data == nullptr || length < 0) {
        return 0;
    }
    // A zero byte within the first `length` bytes refuses the input; nothing beyond is read.
    const auto count = static_cast<std::size_t>(length);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (data[i] == 0) {
            return 0;
        }
        // Example: the bytes 01 02 give 1 * 256 + 2 = 258.
        value = value * 256 + data[i];
    }
    return value;
}
