// What both JNI bridges share: reading Java arrays and strings, building the
// Java value objects (messages, versions, DefinedDouble) and calling their
// setters, with the discipline every native keeps:
//  - a null Java array reads as empty, a null string as no text;
//  - every local reference is released as soon as it is no longer needed, so
//    a native that builds thousands of objects holds only a handful at once;
//  - after each call into Java the pending-exception state is checked: a
//    failed class or method lookup (a host class without the member the
//    bridge calls) or a throwing setter stops the native at once, leaving
//    the JVM's own error pending for the Java caller, instead of calling on
//    and crashing the JVM.
// A stop travels as the C++ exception JavaStop up to the native's entry,
// which releases what it holds and returns.
//
// A C++ allocation failure (std::bad_alloc) anywhere in a native reaches the
// Java caller as java.lang.OutOfMemoryError, never as a silent null.
#pragma once
#include <jni.h>

#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "containers/DefinedDouble.h"

namespace trel::bridge {

// Thrown when a JNI lookup failed or Java code threw: a Java exception is
// pending, and only releasing calls may follow.
struct JavaStop {};

// Stops when a Java exception is pending.
void StopOnPendingException(JNIEnv* env);

// A local reference released when it goes out of scope.
template <class T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }
    LocalRef(LocalRef&& other) noexcept : env_(other.env_), ref_(other.ref_) { other.ref_ = nullptr; }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef& operator=(LocalRef&&) = delete;

    T get() const { return ref_; }
    // Hands the reference on (to the native's return value).
    T release() {
        T ref = ref_;
        ref_ = nullptr;
        return ref;
    }

private:
    JNIEnv* env_;
    T ref_;
};

// FindClass / GetMethodID that stop on failure.
LocalRef<jclass> FindClassOrStop(JNIEnv* env, const char* classPath);
jmethodID MethodOrStop(JNIEnv* env, jclass cls, const char* name, const char* signature);

// A Java class with its no-argument constructor, for loops that create many
// objects of one class without looking the class up again.
class JavaClass {
public:
    JavaClass(JNIEnv* env, const char* classPath);
    jclass get() const { return cls_.get(); }
    jmethodID Constructor() const { return constructor_; }
    jmethodID Method(const char* name, const char* signature) const {
        return MethodOrStop(env_, cls_.get(), name, signature);
    }

private:
    JNIEnv* env_;
    LocalRef<jclass> cls_;
    jmethodID constructor_;
};

// A Java object created through its no-argument constructor, with its class
// kept for the lookups of its methods.
class JavaObject {
public:
    JavaObject(JNIEnv* env, const char* classPath);
    // An object of a class looked up before; the class must outlive it.
    JavaObject(JNIEnv* env, const JavaClass& cls);

    jmethodID Method(const char* name, const char* signature) const {
        return MethodOrStop(env_, cls_, name, signature);
    }
    // A void setter or adder; arguments as jvalues (type-safe in place of a
    // C variable argument list).
    void Call(jmethodID method, std::initializer_list<jvalue> args) const;
    void Call(const char* name, const char* signature, std::initializer_list<jvalue> args) const {
        Call(Method(name, signature), args);
    }

    jobject get() const { return obj_.get(); }
    jobject release() { return obj_.release(); }

private:
    JNIEnv* env_;
    LocalRef<jclass> ownClass_;
    jclass cls_;
    LocalRef<jobject> obj_;
};

// jvalue builders for JavaObject::Call.
inline jvalue JInt(int v) { jvalue j; j.i = v; return j; }
inline jvalue JDouble(double v) { jvalue j; j.d = v; return j; }
inline jvalue JBool(bool v) { jvalue j; j.z = v ? JNI_TRUE : JNI_FALSE; return j; }
inline jvalue JObject(jobject v) { jvalue j; j.l = v; return j; }

// Calls on an object the bridge reads (a host's input object).
bool CallBoolean(JNIEnv* env, jobject obj, jmethodID method);
int CallInt(JNIEnv* env, jobject obj, jmethodID method);
double CallDouble(JNIEnv* env, jobject obj, jmethodID method);
LocalRef<jobject> CallObject(JNIEnv* env, jobject obj, jmethodID method);

// ---- Text --------------------------------------------------------------------
// A new Java string of a library text up to its terminating zero; a null text
// gives the empty string.
LocalRef<jstring> NewJavaString(JNIEnv* env, const char16_t* text);
// The UTF-16 units of a Java string (GetStringChars); null gives the empty
// text. Characters that cannot be obtained (the JVM is out of memory, and
// then raises nothing itself) are an allocation failure.
std::u16string ReadJavaChars(JNIEnv* env, jstring text);
// A path from Java: its modified UTF-8 (GetStringUTFChars) decoded unit by
// unit, so every UTF-16 unit of the Java string arrives unchanged; null gives
// the empty text. A path that holds U+0000 also gives the empty text: the
// exports take paths up to their first NUL and would open another file than
// the one named (Java's own file APIs refuse such paths). The empty path
// names no file: InitMessages fails (leaving the catalogue empty, as any
// failed load) and SetTestOutputPath keeps no path.
std::u16string ReadJavaPath(JNIEnv* env, jstring text);
// Decodes the JNI's modified UTF-8 (each UTF-16 unit as one, two or three
// bytes; U+0000 as C0 80). A malformed byte becomes U+FFFD.
std::u16string DecodeModifiedUtf8(const char* bytes);

// ---- Arrays --------------------------------------------------------------------
// Copy of a Java double array; a null array gives an empty copy.
std::vector<double> ReadJavaDoubleArray(JNIEnv* env, jdoubleArray array);

// Copy of a Java array of double arrays with its row table. Rows of unequal
// length give the shortest row length as the column count (no row is read
// past its end); a null row counts as an empty row. No rows give a null
// table, 0 rows and 0 columns.
class JavaDoubleMatrix {
public:
    JavaDoubleMatrix(JNIEnv* env, jobjectArray matrix);
    const double* const* Rows() const { return rowTable_.empty() ? nullptr : rowTable_.data(); }
    int RowCount() const { return static_cast<int>(rowTable_.size()); }
    int ColumnCount() const { return columns_; }

private:
    std::vector<std::vector<double>> rows_;
    std::vector<const double*> rowTable_;
    int columns_ = 0;
};

// A Java DefinedDouble argument of the calibration package; null counts as
// undefined {0, 0.0}.
DefinedDouble ReadJavaDefinedDouble(JNIEnv* env, jobject value);

// ---- Value objects ---------------------------------------------------------------
// classPath is the package's "MessageText" / "VersionInfo".
LocalRef<jobject> NewJavaMessageText(JNIEnv* env, const char* classPath, const MessageText& message);
LocalRef<jobject> NewJavaVersionInfo(JNIEnv* env, const char* classPath, const TVersionInfo& version);
// A null record gives an undefined DefinedDouble.
LocalRef<jobject> NewJavaDefinedDouble(JNIEnv* env, const DefinedDouble* value);

// The messages and debug lines of a result, added in order through the
// result's "addMessage" and "addDebugMessage".
void AddMessages(JNIEnv* env, const JavaObject& result, const char* messageClassPath,
                 const char* addMessageSignature, const MessageText* messages, int count);
void AddDebugLines(JNIEnv* env, const JavaObject& result, char16_t* const* lines, int count);

// ---- Shared natives --------------------------------------------------------------
// The bridge's own file version / the common library's, as a Java VersionInfo.
jobject AdapterVersionNative(JNIEnv* env, const char* versionClassPath);
jobject CommonVersionNative(JNIEnv* env, const char* versionClassPath);
jboolean InitMessagesNative(JNIEnv* env, jstring path);

// A library export returns no result only when it could not allocate one:
// that is the native's allocation failure too.
template <class R>
R* AllocatedResult(R* r) {
    if (r == nullptr) throw std::bad_alloc();
    return r;
}

// Raises java.lang.OutOfMemoryError for the Java caller, unless a Java
// exception is pending already: that one reaches the caller instead, and no
// other JNI call may be made.
void RaiseOutOfMemory(JNIEnv* env) noexcept;

// Runs a native's body; nothing unwinds into the JVM. An allocation failure
// raises OutOfMemoryError; a stop (a Java exception is pending) or any other
// C++ exception gives the empty value of the native's result type (null,
// false, nothing).
template <class F>
auto Guarded(JNIEnv* env, F body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory(env);
    } catch (...) {
    }
    return decltype(body())();
}

}  // namespace trel::bridge
