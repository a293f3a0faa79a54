// SPDX-License-Identifier: MIT
#pragma once
// Character references of HTML attribute text undone, for JSON that a page carries inside an
// attribute (Bing's m="{&quot;murl&quot;:...}").

#include <string>
#include <string_view>

namespace quillmoth {

// `text` (UTF-8) with &quot; &amp; &apos; &lt; &gt; and the numeric references &#N; and &#xH;
// (a valid code point other than NUL and the surrogates) replaced by their characters, in one
// pass from left to right: a reference that the replacement forms ("&amp;quot;" gives
// "&quot;") stays as it is. Anything else, an unknown name or a reference without its ";"
// included, is kept unchanged.
[[nodiscard]] std::string DecodeHtmlEntities(std::string_view text);

}  // namespace quillmoth
