// SPDX-License-Identifier: MIT
#pragma once
// A picture's server asking that it not be used to train AI: the X-Robots-Tag directives
// "noai" and "noimageai" (the convention img2dataset and others honour), in a data-set run
// (--manifest) unless --ignore-opt-out.

#include <string_view>

namespace quillmoth {

inline constexpr const char16_t* kOptedOutReason = u"服务器以 X-Robots-Tag 声明不许用于 AI：%s";

// Whether the X-Robots-Tag value `value` holds noai or noimageai, in any case, among its
// comma-separated directives, each also in the form "<robot name>: <directive>".
[[nodiscard]] bool OptsOutOfAi(std::string_view value);

}  // namespace quillmoth
