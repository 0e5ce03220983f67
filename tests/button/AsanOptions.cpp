// The sanitizer's settings for a test program built with it. Freed memory is overwritten, so
// that Qt's own code, which is not instrumented, crashes on an object used after its deletion
// instead of reading what it held. Qt and the font libraries keep their caches until the
// process ends, which the leak check would report.
extern "C" const char *__asan_default_options() {
    return "detect_leaks=0:max_free_fill_size=65536";
}
