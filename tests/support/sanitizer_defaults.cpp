// Leak reports from system libraries we do not own (the desktop bus and font libraries keep
// process-lifetime caches). Never add a suppression for our own code here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libX11.so\n"
           "leak:libxkbcommon.so\n";
}
