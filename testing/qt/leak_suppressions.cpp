// SPDX-License-Identifier: MIT
// Linked into the test programs that run Qt widgets. Fontconfig keeps caches for the life of
// the process and never frees them, and under X11 Qt's D-Bus connection (libdbus) keeps a
// buffer the same way; LeakSanitizer would report them at exit. Nothing of ours is suppressed:
// only allocations made inside those libraries.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
