// SPDX-License-Identifier: MIT
#include "brasswick.h"

// Hands out the BRASSWICK_VERSION text that the library was compiled with.
const char* GetBrasswickVersion() {
    return BRASSWICK_VERSION;
}
