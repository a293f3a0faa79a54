// SPDX-License-Identifier: MIT
#pragma once
// Test support: engine result pages of the tests' own, for harvests against the hostile server.

#include <string>
#include <vector>

namespace testing_support {

// A 360 first result page whose pattern yields exactly `links`, in order, each written as the
// engine writes it (slashes escaped, "http:\/\/...").
std::string So360ResultPage(const std::vector<std::string>& links);

// A Bing first result page whose pattern yields exactly `links`, in order, each written as the
// engine writes it (inside an HTML-escaped attribute).
std::string BingResultPage(const std::vector<std::string>& links);

}  // namespace testing_support
