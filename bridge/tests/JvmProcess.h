// For a test program that creates a JVM in its own process: the sanitizer
// settings such a process needs, compiled in (the runtime asks for them at
// start; an ASAN_OPTIONS of the environment still overrides single flags).
// Include it in exactly one source file of the program.
#pragma once

extern "C" {

// The JVM handles SIGSEGV (and friends) itself.
__attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0";
}

// What the JVM allocates and keeps until the process ends is not ours; the
// bridges' and libraries' own allocations are still checked.
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libjli.so\nleak:libzip.so\nleak:libnio.so\nleak:libnet.so\n";
}

}  // extern "C"
