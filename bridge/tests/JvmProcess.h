// For a test program that creates a JVM in its own process: the sanitizer
// settings such a process needs, compiled in (the runtime asks for them at
// start; an ASAN_OPTIONS of the environment still overrides single flags),
// and the creation of that JVM. Include it in exactly one source file of the
// program.
#pragma once
#include <jni.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace trel::testing {

// What the JVM printed, when it was created with its output captured: any
// warning of -Xcheck:jni lands here.
inline std::string jvmOutput;

inline jint JNICALL CaptureJvmOutput(FILE*, const char* format, va_list args) {
    char buffer[4096];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    try {
        jvmOutput.append(buffer, n > 0 ? static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)) : 0u);
    } catch (...) {
        // Nothing may unwind into the JVM; a lost line is lost.
    }
    return n;
}

// Creates the process's JVM (it cannot be created twice, and is left to the
// process end) with -Xcheck:jni and the given options; null when that fails.
inline JNIEnv* CreateCheckedJvm(const std::vector<std::string>& settings, bool captureOutput) {
    std::vector<JavaVMOption> options;
    for (const std::string& s : settings) options.push_back(JavaVMOption{const_cast<char*>(s.c_str()), nullptr});
    options.push_back(JavaVMOption{const_cast<char*>("-Xcheck:jni"), nullptr});
    if (captureOutput) {
        options.push_back(JavaVMOption{const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&CaptureJvmOutput)});
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    if (JNI_CreateJavaVM(&vm, &env, &args) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

}  // namespace trel::testing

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
