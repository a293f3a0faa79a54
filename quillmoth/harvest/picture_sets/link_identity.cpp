// SPDX-License-Identifier: MIT
#include "quillmoth/harvest/picture_sets/link_identity.h"

#include <algorithm>

namespace quillmoth {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the scheme before its ':', or 0 when the text begins with none.
std::size_t SchemeLength(std::string_view link) {
    if (link.empty() || !IsAsciiLetter(link[0])) {
        return 0;
    }
    for (std::size_t at = 1; at < link.size(); ++at) {
        const char c = link[at];
        if (c == ':') {
            return at;
        }
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
            return 0;
        }
    }
    return 0;
}

// A host in lower case, but for the two digits of each percent-escape and, in an IPv6
// address, its zone after '%'.
std::string LowerHost(std::string_view host) {
    std::string lower(host);
    const bool ipv6 = !host.empty() && host.front() == '[';
    for (std::size_t at = 0; at < lower.size(); ++at) {
        if (lower[at] == '%') {
            if (ipv6) {
                break;
            }
            at += 2;
            continue;
        }
        lower[at] = Lower(lower[at]);
    }
    return lower;
}

// The parts of "scheme://userinfo@host:port/rest" that are compared in another form.
struct LinkParts {
    std::string scheme;         // lower case
    std::string_view userInfo;  // with its '@'
    std::string host;           // lower case
    std::string port;           // with its ':', or empty when it is the default or empty
    std::string_view rest;      // path and query
};

// False when the link has no scheme with an authority, or an authority that does not parse
// (an IPv6 address without its ']', a port that is no number); such a link is compared as it
// stands.
bool SplitLink(std::string_view link, LinkParts* parts) {
    const std::size_t schemeLength = SchemeLength(link);
    if (schemeLength == 0 || link.substr(schemeLength, 3) != "://") {
        return false;
    }
    parts->scheme.assign(link.substr(0, schemeLength));
    std::transform(parts->scheme.begin(), parts->scheme.end(), parts->scheme.begin(), Lower);
    std::string_view authority = link.substr(schemeLength + 3);
    const std::size_t end = std::min(authority.find('/'), authority.find('?'));
    parts->rest = end == std::string_view::npos ? std::string_view() : authority.substr(end);
    authority = authority.substr(0, end);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        parts->userInfo = authority.substr(0, at + 1);
        authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = authority.find(':');
    if (!authority.empty() && authority.front() == '[') {
        hostEnd = authority.find(']');
        if (hostEnd == std::string_view::npos) {
            return false;
        }
        ++hostEnd;
        if (hostEnd < authority.size() && authority[hostEnd] != ':') {
            return false;
        }
    }
    parts->host = LowerHost(authority.substr(0, hostEnd));
    if (hostEnd >= authority.size()) {
        return true;
    }
    std::string_view digits = authority.substr(hostEnd + 1);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) {
        return false;
    }
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    if (digits.size() > 5) {
        return false;
    }
    const bool isDefault = digits.empty() || (parts->scheme == "http" && digits == "80") ||
                           (parts->scheme == "https" && digits == "443");
    if (!isDefault) {
        parts->port.assign(1, ':').append(digits);
    }
    return true;
}

}  // namespace

std::string NormaliseLink(std::string_view link) {
    link = link.substr(0, link.find('#'));
    LinkParts parts;
    if (!SplitLink(link, &parts)) {
        const std::size_t schemeLength = SchemeLength(link);
        std::string same(link);
        std::transform(same.begin(), same.begin() + static_cast<std::ptrdiff_t>(schemeLength),
                       same.begin(), Lower);
        return same;
    }
    std::string normal = parts.scheme + "://";
    normal.append(parts.userInfo);
    normal += parts.host;
    normal += parts.port;
    if ((parts.scheme == "http" || parts.scheme == "https") &&
        (parts.rest.empty() || parts.rest.front() == '?')) {
        normal += '/';
    }
    normal.append(parts.rest);
    return normal;
}

std::string LinkHost(std::string_view link) {
    LinkParts parts;
    return SplitLink(link.substr(0, link.find('#')), &parts) ? parts.host : std::string();
}

}  // namespace quillmoth
