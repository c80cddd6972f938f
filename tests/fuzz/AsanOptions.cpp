// AddressSanitizer's settings for every fuzz target.
//
// By default freed memory waits in a 256 MB quarantine before it is handed out again, so the
// tens of kilobytes each input allocates (libFuzzer's copy of the input, a decoded profile, a
// built file image) land on fresh pages every time: page faults and zeroing took most of a
// profile target's time. 16 MB still holds back hundreds of inputs' worth of freed blocks, far
// more than a use after free within one input needs to be caught.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
