// SPDX-License-Identifier: MIT
#pragma once
// What quillmoth-cli --version prints: the program's version, the version of the libbrasswick
// it runs with, and that of the libcurl under it, one a line.

#include <string>

namespace quillmoth {

// "quillmoth-cli 1.0\nlibbrasswick 1.0\nlibcurl 7.88.1 (OpenSSL/3.0.15)\n"; the libcurl line says
// so when libcurl cannot be loaded. UTF-8.
[[nodiscard]] std::string CliVersionText();

}  // namespace quillmoth
