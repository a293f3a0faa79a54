// SPDX-License-Identifier: MIT
#pragma once
// When two links name the same picture for the run's duplicate check, and which host a link
// asks, for the wait between requests to one host.

#include <string>
#include <string_view>

namespace quillmoth {

// The link in the form compared: the scheme and the host in lower case (a percent-escape, and
// an IPv6 address's zone, left as they are), the scheme's default port dropped (80 for http,
// 443 for https; an empty port too; leading zeros of a port dropped), an empty path of an
// http or https link written "/", and the fragment dropped. Everything else (user
// information, path, query, percent-escapes) is compared as it stands. A text without a
// scheme only loses its fragment.
[[nodiscard]] std::string NormaliseLink(std::string_view link);

// The link's host in lower case as NormaliseLink writes it, without user information and
// port ("[::1]" for an IPv6 address); "" when the link has no "scheme://" authority that
// parses (an IPv6 address without its "]", a port that is no number).
[[nodiscard]] std::string LinkHost(std::string_view link);

}  // namespace quillmoth
