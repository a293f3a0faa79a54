// Linked into the test programs that run Qt widgets. Fontconfig keeps caches for the life of
// the process and never frees them; LeakSanitizer would report them at exit. Nothing of ours is
// suppressed: only allocations made inside libfontconfig.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
