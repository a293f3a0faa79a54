// SPDX-License-Identifier: MIT
#include "platform/format_args.h"

#include <cstdio>
#include <string>

namespace {

// Appends printf-style text to a UTF-8 or UTF-16 string, with the arguments handed over as an
// array of typed FormatArg values. FormatAny copies plain characters and, at a '%', has ParseSpec
// fill a Spec and AppendConversion turn the next argument into text, which Pad brings to the
// wanted width. One ArgCursor serves the whole call, so '*' widths, '*' precisions and values are
// taken strictly in format order. For numbers and text the argument's own kind decides how its
// value is read. The output is appended to, not cleared first.
struct Spec {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool blank = false;
    bool alternate = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: `%.0d` prints nothing for zero. The
    // formatting code tests for >= 0, so a negative value from '*' counts as not given.
    int precision = -1;
    bool wide64 = false;
    char conversion = 0;
};

// Both texts are read and written as UTF-8 / UTF-16 by hand: the formatter must not depend on
// the code-page layer, which is built on it.
void AppendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high and a low surrogate make one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The bound is checked before text[i + 1] is read, and the extra ++i
        // skips the low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form and becomes U+FFFD.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
}

void AppendUtf16(std::u16string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0   ? b
                      : extra == 1 ? (b & 0x1F)
                      : extra == 2 ? (b & 0x0F)
                                   : (b & 0x07);
        // -1 has to be ruled out before the cast, which would turn it into a huge number. The
        // bound also keeps a sequence cut off at the end of the text from being read past it.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            // Only one byte is skipped, so the bytes after a bad lead byte are looked at afresh:
            // E2 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // The reverse of the sum in AppendUtf8: 0x1F600 leaves 0xF600, whose upper ten bits
            // 0x3D and lower ten bits 0x200 give D83D DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
}

template <typename CharT>
void AppendAscii(std::basic_string<CharT>& out, std::string_view text) {
    for (char ch : text) {
        out += static_cast<CharT>(static_cast<unsigned char>(ch));
    }
}

template <typename CharT>
void Pad(std::basic_string<CharT>& out, std::basic_string<CharT> body, const Spec& spec,
         bool numeric) {
    const int length = static_cast<int>(body.size());
    if (length >= spec.width) {
        out += body;
        return;
    }
    const std::size_t fill = static_cast<std::size_t>(spec.width - length);
    // Tested first, so '-' overrides '0' when both flags are given.
    if (spec.left) {
        out += body;
        out.append(fill, CharT(' '));
    } else if (spec.zero && numeric) {
        // Zeros go after a sign or a 0x prefix.
        std::size_t prefix = 0;
        if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) {
            prefix = 1;
        }
        // With zero padding to width 6, "-42" becomes "-00042" and "0xff" becomes "0x00ff".
        if (body.size() >= prefix + 2 && body[prefix] == '0' &&
            (body[prefix + 1] == 'x' || body[prefix + 1] == 'X')) {
            prefix += 2;
        }
        out.append(body, 0, prefix);
        out.append(fill, CharT('0'));
        out.append(body, prefix);
    } else {
        out.append(fill, CharT(' '));
        out += body;
    }
}

std::string FormatInteger(const FormatArg& arg, const Spec& spec) {
    const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    std::uint64_t bits = arg.kind == FormatArg::Kind::Signed     ? static_cast<std::uint64_t>(arg.i)
                         : arg.kind == FormatArg::Kind::Unsigned ? arg.u
                         : arg.kind == FormatArg::Kind::Real     ? static_cast<std::uint64_t>(arg.d)
                                                                 : 0;
    // Without a 64-bit modifier only the low 32 bits count: -1 prints as 4294967295 with %u, and
    // the cast to int32_t below makes it -1 again for %d.
    if (!spec.wide64) {
        bits &= 0xFFFFFFFFu;
    }
    bool negative = false;
    std::uint64_t magnitude = bits;
    if (isSigned) {
        const std::int64_t value =
            spec.wide64 ? static_cast<std::int64_t>(bits)
                        : static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
        negative = value < 0;
        // Subtracting in unsigned arithmetic gives the magnitude of the smallest int64_t too,
        // where negating the signed value would overflow.
        magnitude =
            negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    }
    const unsigned base = spec.conversion == 'x' || spec.conversion == 'X' ? 16
                          : spec.conversion == 'o'                         ? 8
                                                                           : 10;
    const char* digits = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digitsText;
    do {
        digitsText += digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    // Zeros appended here end up in front after the reversal: 42 with precision 5 goes from "24"
    // to "24000" and comes out as "00042".
    if (spec.precision >= 0 && static_cast<int>(digitsText.size()) < spec.precision) {
        digitsText.append(static_cast<std::size_t>(spec.precision) - digitsText.size(), '0');
    }
    if (spec.precision == 0 && bits == 0) {
        digitsText.clear();
    }
    // Built back to front, so the prefix is appended last and the whole reversed once.
    if (spec.alternate && base == 8 && (digitsText.empty() || digitsText.back() != '0')) {
        // For `%#o`, 8 stands as "01" here and comes out as "010"; a zero, or a number already led
        // by a precision zero, gets no second one.
        digitsText += '0';
    }
    if (spec.alternate && base == 16 && bits != 0) {
        // Stored reversed: 255 is "ff", then "ffx0", and comes out as "0xff".
        digitsText += spec.conversion == 'X' ? "X0" : "x0";
    }
    if (negative) {
        digitsText += '-';
    } else if (isSigned && spec.plus) {
        digitsText += '+';
    } else if (isSigned && spec.blank) {
        digitsText += ' ';
    }
    const std::string text(digitsText.rbegin(), digitsText.rend());
    return text;
}

std::string FormatReal(const FormatArg& arg, const Spec& spec) {
    const double value = arg.kind == FormatArg::Kind::Real       ? arg.d
                         : arg.kind == FormatArg::Kind::Signed   ? static_cast<double>(arg.i)
                         : arg.kind == FormatArg::Kind::Unsigned ? static_cast<double>(arg.u)
                                                                 : 0.0;
    char pattern[16];
    // Builds a pattern such as "%+.*f", with the precision passed as an argument. Width and the
    // '0' flag are left out because Pad applies them afterwards.
    std::snprintf(pattern, sizeof pattern, "%%%s%s%s.*%c", spec.plus ? "+" : "",
                  spec.blank ? " " : "", spec.alternate ? "#" : "", spec.conversion);
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern,
                                spec.precision >= 0 ? spec.precision : 6, value);
    // snprintf returns the length the full text would have had, so it is limited to the 511
    // characters the buffer can hold; a negative result gives an empty string.
    return std::string(
        buffer, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1) : 0);
}

// Gives the text in the output's encoding, whether the argument is wide or narrow. An argument
// that is neither, and not marked as null text, leaves the result empty, so only padding is
// written for it.
template <typename CharT>
std::basic_string<CharT> FormatText(const FormatArg& arg, const Spec& spec) {
    std::basic_string<CharT> text;
    if (arg.nullText) {
        AppendAscii(text, "(null)");
    } else if (arg.kind == FormatArg::Kind::Wide) {
        if constexpr (std::is_same_v<CharT, char16_t>) {
            text.assign(arg.wide);
        } else {
            AppendUtf8(text, arg.wide);
        }
    } else if (arg.kind == FormatArg::Kind::Narrow) {
        if constexpr (std::is_same_v<CharT, char>) {
            text.assign(arg.narrow);
        } else {
            AppendUtf16(text, arg.narrow);
        }
    }
    // The precision is applied after conversion and so counts units of the output, the "(null)"
    // text included: `%.3s` cuts that to "(nu".
    if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision)) {
        text.resize(static_cast<std::size_t>(spec.precision));
    }
    return text;
}

// The arguments in the order the conversions take them; one past the last reads as empty.
class ArgCursor {
  public:
    ArgCursor(const FormatArg* args, std::size_t count) : m_args(args), m_count(count) {}

    const FormatArg& Take() {
        static const FormatArg kMissing;
        return m_next < m_count ? m_args[m_next++] : kMissing;
    }

    int TakeInt() {
        const FormatArg& a = Take();
        return a.kind == FormatArg::Kind::Signed ? static_cast<int>(a.i) : static_cast<int>(a.u);
    }

  private:
    const FormatArg* m_args;
    std::size_t m_count;
    std::size_t m_next = 0;
};

template <typename CharT>
const CharT* ParseDigits(const CharT* p, int& value) {
    while (*p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    return p;
}

// Takes flags in any order, repeated or not. A leading '0' is consumed here, so `%08d` sets `zero`
// and leaves 8 for the width.
template <typename CharT>
const CharT* ParseFlags(const CharT* p, Spec& spec) {
    for (;; ++p) {
        if (*p == '-')
            spec.left = true;
        else if (*p == '0')
            spec.zero = true;
        else if (*p == '+')
            spec.plus = true;
        else if (*p == ' ')
            spec.blank = true;
        else if (*p == '#')
            spec.alternate = true;
        else
            return p;
    }
}

template <typename CharT>
const CharT* ParseWidthAndPrecision(const CharT* p, Spec& spec, ArgCursor& args) {
    if (*p == '*') {
        spec.width = args.TakeInt();
        // A negative '*' width means left-aligned: -5 acts as the '-' flag with width 5.
        if (spec.width < 0) {
            spec.left = true;
            spec.width = -spec.width;
        }
        ++p;
    } else {
        p = ParseDigits(p, spec.width);
    }
    if (*p == '.') {
        ++p;
        spec.precision = 0;
        if (*p == '*') {
            spec.precision = args.TakeInt();
            ++p;
        } else {
            p = ParseDigits(p, spec.precision);
        }
    }
    return p;
}

// Length modifiers only say whether an integer is 64 bits wide: the argument knows its own type.
template <typename CharT>
const CharT* ParseLength(const CharT* p, Spec& spec) {
    for (;;) {
        // `ll` must be tested before the single `l` below, which would take both letters without
        // setting wide64. The && chain reads a next character only after a match, so it cannot run
        // past the terminator.
        if (*p == 'l' && p[1] == 'l') {
            spec.wide64 = true;
            p += 2;
        } else if (*p == 'I' && p[1] == '6' && p[2] == '4') {
            spec.wide64 = true;
            p += 3;
        } else if (*p == 'z' || *p == 'j' || *p == 't') {
            spec.wide64 = true;
            ++p;
        } else if (*p == 'l' || *p == 'h' || *p == 'L' || *p == 'w') {
            ++p;
        } else {
            return p;
        }
    }
}

// Reads the flags, width, precision and length after a '%'; returns where the conversion
// character stands.
template <typename CharT>
const CharT* ParseSpec(const CharT* p, Spec& spec, ArgCursor& args) {
    p = ParseFlags(p, spec);
    p = ParseWidthAndPrecision(p, spec, args);
    p = ParseLength(p, spec);
    spec.conversion = static_cast<char>(*p);
    return p;
}

template <typename CharT>
void AppendPointer(std::basic_string<CharT>& out, const FormatArg& arg, const Spec& spec) {
    // The address goes through FormatInteger as 16 upper-case hex digits: 0x1234 gives
    // "0000000000001234". The padding uses the caller's spec with `numeric` false, so a larger
    // width is made up with blanks even under the '0' flag.
    Spec hex = spec;
    hex.conversion = 'X';
    hex.wide64 = true;
    hex.precision = 16;
    FormatArg asNumber(reinterpret_cast<std::uintptr_t>(arg.p));
    std::basic_string<CharT> body;
    AppendAscii(body, FormatInteger(asNumber, hex));
    Pad(out, body, spec, false);
}

// Appends one conversion; false when `conversion` is not one this formatter knows.
template <typename CharT>
bool AppendConversion(std::basic_string<CharT>& out, CharT conversion, const Spec& spec,
                      ArgCursor& args) {
    // Switches on the full CharT, not on spec.conversion, which is cut to a char: U+0164 has the
    // same low byte as 'd' but must not count as one.
    switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            std::basic_string<CharT> body;
            AppendAscii(body, FormatInteger(args.Take(), spec));
            // A precision turns off the '0' flag for integers: `%08.3d` of 5 gives five blanks and
            // "005".
            Pad(out, body, spec, spec.precision < 0);
            return true;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            std::basic_string<CharT> body;
            AppendAscii(body, FormatReal(args.Take(), spec));
            Pad(out, body, spec, true);
            return true;
        }
        case 'c':
        case 'C': {
            const FormatArg& a = args.Take();
            const std::uint64_t unit =
                a.kind == FormatArg::Kind::Signed ? static_cast<std::uint64_t>(a.i) : a.u;
            Pad(out, std::basic_string<CharT>(1, static_cast<CharT>(unit)), spec, false);
            return true;
        }
        case 's':
        case 'S':
            Pad(out, FormatText<CharT>(args.Take(), spec), spec, false);
            return true;
        case 'p':
            AppendPointer(out, args.Take(), spec);
            return true;
        default:
            return false;
    }
}

template <typename CharT>
void FormatAny(std::basic_string<CharT>& out, const CharT* format, const FormatArg* argv,
               std::size_t count) {
    ArgCursor args(argv, count);
    for (const CharT* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const CharT* start = p++;
        // Handled before ParseSpec, so "%%" takes no argument.
        if (*p == '%') {
            out += CharT('%');
            continue;
        }
        Spec spec;
        p = ParseSpec(p, spec, args);
        if (!AppendConversion(out, *p, spec, args)) {
            // An unknown conversion is copied as it stands.
            out.append(start, static_cast<std::size_t>(p - start) + (*p != 0 ? 1 : 0));
            // A format that ends inside a conversion stops here; going on would let the loop's ++p
            // step over the terminator. A lone "%" at the end is copied as "%".
            if (*p == 0) {
                return;
            }
        }
    }
}

}  // namespace

void FormatInto(std::u16string& out, const char16_t* format, const FormatArg* args,
                std::size_t count) {
    FormatAny(out, format, args, count);
}

void FormatInto(std::string& out, const char* format, const FormatArg* args, std::size_t count) {
    FormatAny(out, format, args, count);
}
