// SPDX-License-Identifier: MIT
// What the library does when it is loaded, and its exported constants.

#include "brasswick.h"

namespace {

// Set once, by the loader, before any caller can reach the library.
HMODULE g_hBrasswickModule = nullptr;

__attribute__((constructor)) void RecordBrasswickModule() {
    g_hBrasswickModule = ModuleFromAddress(reinterpret_cast<const void*>(&RecordBrasswickModule));
}

}  // namespace

HMODULE BrasswickModuleHandle() {
    return g_hBrasswickModule;
}

const unsigned long COLOR_BLACK = 0x00000000;
const unsigned long COLOR_WHITE = 0x00FFFFFF;
const unsigned long COLOR_RED = 0x000000FF;
const unsigned long COLOR_GREEN = 0x0000FF00;
const unsigned long COLOR_BLUE = 0x00FF0000;
const unsigned long COLOR_YELLOW = 0x0000FFFF;
const unsigned long COLOR_GRAY = 0x00E6E6E6;
