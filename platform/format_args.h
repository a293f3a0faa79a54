// SPDX-License-Identifier: MIT
#pragma once
// The printf-style engine behind CStringW::Format and CStringA::Format.
//
// Conversions: %d %i %u %x %X %o %c %s %S %p %f %e %g %%, flags - 0 + blank #, a width and a
// precision (also as *), length modifiers h hh l ll I64 z j (a conversion without ll or I64 uses
// the low 32 bits, as a C vararg int would). %s takes a string of either width: wide text into
// narrow output is written as UTF-8, narrow text into wide output is read as UTF-8.
// Arguments are typed, so a missing or mismatched argument formats as 0 or "" and never reads
// past the list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/win_types.h"

template <typename CharT>
class CStringT;

struct FormatArg {
    enum class Kind { None, Signed, Unsigned, Real, Wide, Narrow, Pointer };

    Kind kind = Kind::None;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    std::u16string_view wide;
    std::string_view narrow;
    const void* p = nullptr;
    bool nullText = false;

    FormatArg() = default;

    template <typename T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) FormatArg(T value) {
        if constexpr (std::is_enum_v<T>) {
            kind = Kind::Signed;
            i = static_cast<std::int64_t>(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            kind = Kind::Signed;
            i = value ? 1 : 0;
        } else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t> ||
                             std::is_same_v<T, char8_t>) {
            kind = Kind::Unsigned;
            u = static_cast<std::uint64_t>(value);
        } else if constexpr (std::is_signed_v<T>) {
            kind = Kind::Signed;
            i = static_cast<std::int64_t>(value);
        } else {
            kind = Kind::Unsigned;
            u = static_cast<std::uint64_t>(value);
        }
    }
    FormatArg(double value) : kind(Kind::Real), d(value) {}
    FormatArg(float value) : kind(Kind::Real), d(value) {}
    FormatArg(const char16_t* text) : kind(Kind::Wide), nullText(text == nullptr) {
        if (text != nullptr) {
            wide = text;
        }
    }
    FormatArg(char16_t* text) : FormatArg(static_cast<const char16_t*>(text)) {}
    FormatArg(const char* text) : kind(Kind::Narrow), nullText(text == nullptr) {
        if (text != nullptr) {
            narrow = text;
        }
    }
    FormatArg(char* text) : FormatArg(static_cast<const char*>(text)) {}
    FormatArg(const std::u16string& text) : kind(Kind::Wide), wide(text) {}
    FormatArg(const std::string& text) : kind(Kind::Narrow), narrow(text) {}
    FormatArg(std::u16string_view text) : kind(Kind::Wide), wide(text) {}
    FormatArg(std::string_view text) : kind(Kind::Narrow), narrow(text) {}
    FormatArg(const CStringT<char16_t>& text);
    FormatArg(const CStringT<char>& text);
    FormatArg(const void* pointer) : kind(Kind::Pointer), p(pointer) {}
};

// Appends `format` applied to `args[0..count)` to `out`.
PLATFORM_API void FormatInto(std::u16string& out, const char16_t* format, const FormatArg* args,
                             std::size_t count);
PLATFORM_API void FormatInto(std::string& out, const char* format, const FormatArg* args,
                             std::size_t count);
