#pragma once
// Text from outside the program (page bytes, the links in them, the keyword the user typed) on
// its way to the log or into a file name. Control characters must reach neither: in a terminal
// they are commands (ESC [ 2 J clears it, ESC ] 0 ; ... BEL retitles it), and in a name they
// make files nobody can type.
//
// The control characters are C0 (U+0000 to U+001F), DEL (U+007F) and C1 (U+0080 to U+009F),
// counted in UTF-16 units; every other character passes unchanged.

#include "platform/cstring.h"

namespace quillmoth {

[[nodiscard]] constexpr bool IsControlCharacter(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// `text` for a log line: every control character becomes "\x" and its two hexadecimal digits
// in upper case (ESC is "\x1B", U+009B is "\x9B").
[[nodiscard]] CStringW ShowableText(const CStringW& text);

// `text` for a file or folder name: every control character becomes "_".
[[nodiscard]] CStringW NameableText(const CStringW& text);

}  // namespace quillmoth
