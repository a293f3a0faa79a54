// SPDX-License-Identifier: MIT
#include "quillmoth/cli/cli_version.h"

#include "brasswick.h"
#include "platform/internet/internet_library.h"
#include "quillmoth/cli/cli_texts.h"

namespace quillmoth {

std::string CliVersionText() {
    const std::string curl = platform::InternetLibraryVersion();
    return std::string("quillmoth-cli ") + QUILLMOTH_VERSION + "\nlibbrasswick " +
           GetBrasswickVersion() + "\nlibcurl " +
           (curl.empty() ? std::string(CliText("无法加载")) : curl) + "\n";
}

}  // namespace quillmoth
