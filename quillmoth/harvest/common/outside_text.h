// SPDX-License-Identifier: MIT
#pragma once
// Text from outside the program (page bytes, the links in them, the keyword the user typed) on
// its way to the log or into a file name. Control characters must reach neither: in a terminal
// they are commands (ESC [ 2 J clears it, ESC ] 0 ; ... BEL retitles it), and in a name they
// make files nobody can type.
//
// The control characters are C0 (U+0000 to U+001F), DEL (U+007F) and C1 (U+0080 to U+009F),
// counted in UTF-16 units. The bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069) are treated alike: they reorder what follows them, so that
// "gpj.exe" shows as "exe.jpg". Every other character passes unchanged.

#include "platform/cstring.h"

namespace quillmoth {

[[nodiscard]] constexpr bool IsControlCharacter(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

[[nodiscard]] constexpr bool IsBidiControl(char16_t unit) {
    return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

// `text` for a log line: every control character becomes "\x" and its two hexadecimal digits
// in upper case (ESC is "\x1B", U+009B is "\x9B"), every bidirectional control "\u" and its four
// hexadecimal digits (U+202E is "\u202E").
[[nodiscard]] CStringW ShowableText(const CStringW& text);

// `text` for a file or folder name: every control character and bidirectional control
// becomes "_".
[[nodiscard]] CStringW NameableText(const CStringW& text);

}  // namespace quillmoth
