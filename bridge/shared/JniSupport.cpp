#include "bridge/shared/JniSupport.h"

#include "bridge/shared/AdapterVersion.h"

#include <algorithm>

#include "platform/module.h"

namespace trel::bridge {

// The Java exception is deliberately not cleared: the C++ throw only ends the native's work, and
// the JVM raises the pending one when the native returns.
void StopOnPendingException(JNIEnv* env) {
    if (env->ExceptionCheck()) throw JavaStop{};
}

void RaiseOutOfMemory(JNIEnv* env) noexcept {
    if (env->ExceptionCheck()) return;
    jclass error = env->FindClass("java/lang/OutOfMemoryError");
    // A failed lookup or throw leaves the JVM's own error pending.
    if (error == nullptr) return;
    env->ThrowNew(error, "the native library could not allocate memory");
    env->DeleteLocalRef(error);
}

LocalRef<jclass> FindClassOrStop(JNIEnv* env, const char* classPath) {
    jclass cls = env->FindClass(classPath);
    if (cls == nullptr) {
        // FindClass leaves NoClassDefFoundError pending; make sure of a stop
        // even if it did not.
        throw JavaStop{};
    }
    // Wrapped before the check, so that a throw from the next line still releases the class
    // reference.
    LocalRef<jclass> ref(env, cls);
    StopOnPendingException(env);
    return ref;
}

// Finds instance methods and, under the name <init> with a void signature, constructors. The
// returned ID is not a reference and needs no release, but it is valid only while the class stays
// loaded.
jmethodID MethodOrStop(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    jmethodID method = env->GetMethodID(cls, name, signature);
    if (method == nullptr) throw JavaStop{};  // NoSuchMethodError is pending
    StopOnPendingException(env);
    return method;
}

namespace {
// Runs f when the scope ends, however it ends: the JVM's copies of a string
// are given back even when copying them further fails.
template <class F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;

// Returns a bare local reference; both constructors of JavaObject put it straight into obj_, which
// then owns it.
jobject Construct(JNIEnv* env, jclass cls, jmethodID constructor) {
    jobject obj = env->NewObject(cls, constructor);
    if (obj == nullptr) throw JavaStop{};  // the constructor threw
    return obj;
}
}  // namespace

// Members are initialised in the order of their declaration, so cls_ must stay declared before
// constructor_, whose lookup uses it.
JavaClass::JavaClass(JNIEnv* env, const char* classPath)
    : env_(env), cls_(FindClassOrStop(env, classPath)),
      constructor_(MethodOrStop(env, cls_.get(), "<init>", "()V")) {}

// Here the object owns its class: cls_ is only a borrowed copy of the reference in ownClass_. The
// declaration order ownClass_, cls_, obj_ matters, since each is built from the one before.
JavaObject::JavaObject(JNIEnv* env, const char* classPath)
    : env_(env), ownClass_(FindClassOrStop(env, classPath)), cls_(ownClass_.get()),
      obj_(env, Construct(env, cls_, MethodOrStop(env, cls_, "<init>", "()V"))) {}

// ownClass_ stays null, so the destructor releases no class; cls_ still belongs to the JavaClass
// passed in.
JavaObject::JavaObject(JNIEnv* env, const JavaClass& cls)
    : env_(env), ownClass_(env, nullptr), cls_(cls.get()), obj_(env, Construct(env, cls_, cls.Constructor())) {}

// JNI does not check the arguments against the signature. Each jvalue must be built with the
// builder that fits, for instance JDouble for (D)V, or Java reads the wrong member of the union.
void JavaObject::Call(jmethodID method, std::initializer_list<jvalue> args) const {
    env_->CallVoidMethodA(obj_.get(), method, args.size() == 0 ? nullptr : args.begin());
    StopOnPendingException(env_);
}

// In this and the next three readers the returned value means nothing if the Java method threw, so
// the check comes before any use of it.
bool CallBoolean(JNIEnv* env, jobject obj, jmethodID method) {
    const jboolean value = env->CallBooleanMethodA(obj, method, nullptr);
    StopOnPendingException(env);
    return value == JNI_TRUE;
}

int CallInt(JNIEnv* env, jobject obj, jmethodID method) {
    const jint value = env->CallIntMethodA(obj, method, nullptr);
    StopOnPendingException(env);
    return value;
}

double CallDouble(JNIEnv* env, jobject obj, jmethodID method) {
    const jdouble value = env->CallDoubleMethodA(obj, method, nullptr);
    StopOnPendingException(env);
    return value;
}

// A method that returns null is no failure: the caller gets a LocalRef holding null and must test
// for it.
LocalRef<jobject> CallObject(JNIEnv* env, jobject obj, jmethodID method) {
    LocalRef<jobject> value(env, env->CallObjectMethodA(obj, method, nullptr));
    StopOnPendingException(env);
    return value;
}

// ---- Text ------------------------------------------------------------------------

LocalRef<jstring> NewJavaString(JNIEnv* env, const char16_t* text) {
    static const char16_t kEmpty[] = u"";
    if (text == nullptr) text = kEmpty;
    // Counts UTF-16 units, as NewString expects, so a character outside the basic plane counts as
    // two.
    jsize length = 0;
    while (text[length] != 0) ++length;
    jstring s = env->NewString(reinterpret_cast<const jchar*>(text), length);
    if (s == nullptr) throw JavaStop{};  // OutOfMemoryError is pending
    LocalRef<jstring> ref(env, s);
    StopOnPendingException(env);
    return ref;
}

std::u16string ReadJavaChars(JNIEnv* env, jstring text) {
    if (text == nullptr) return {};
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    // The JVM could not allocate its copy, and raises nothing itself.
    if (chars == nullptr) throw std::bad_alloc();
    const OnExit release{[&] { env->ReleaseStringChars(text, chars); }};
    return std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(length));
}

std::u16string DecodeModifiedUtf8(const char* bytes) {
    std::u16string out;
    if (bytes == nullptr) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // Also guards the end of the text: the terminating zero is no continuation byte, so a sequence
    // cut short fails the test there, and the short-circuit keeps later bytes from being read.
    auto continuation = [](unsigned char b) { return (b & 0xC0u) == 0x80u; };
    while (*p != 0) {
        const unsigned char b0 = p[0];
        if (b0 < 0x80u) {
            out.push_back(b0);
            p += 1;
        } else if ((b0 & 0xE0u) == 0xC0u && continuation(p[1])) {
            // Five bits from the first byte and six from the second: C3 A9 gives 0xC0 + 0x29 =
            // 0xE9, and C0 80 gives 0.
            out.push_back(static_cast<char16_t>(((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu)));
            p += 2;
        } else if ((b0 & 0xF0u) == 0xE0u && continuation(p[1]) && continuation(p[2])) {
            // Four, six and six bits: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC. A surrogate
            // pair arrives as two such sequences and leaves as two units.
            out.push_back(static_cast<char16_t>(((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu)));
            p += 3;
        } else {
            // Only one byte is skipped, so decoding resumes with the next: E2 41 gives U+FFFD and
            // then A. Four-byte standard UTF-8 is not recognised and yields four U+FFFD.
            out.push_back(u'\uFFFD');
            p += 1;
        }
    }
    return out;
}

std::u16string ReadJavaPath(JNIEnv* env, jstring text) {
    if (text == nullptr) return {};
    const char* bytes = env->GetStringUTFChars(text, nullptr);
    if (bytes == nullptr) throw std::bad_alloc();  // as for GetStringChars
    std::u16string path;
    {
        const OnExit release{[&] { env->ReleaseStringUTFChars(text, bytes); }};
        path = DecodeModifiedUtf8(bytes);
    }
    if (path.find(u'\0') != std::u16string::npos) path.clear();
    return path;
}

// ---- Arrays ------------------------------------------------------------------------

std::vector<double> ReadJavaDoubleArray(JNIEnv* env, jdoubleArray array) {
    if (array == nullptr) return {};
    const jsize length = env->GetArrayLength(array);
    std::vector<double> copy(length > 0 ? static_cast<std::size_t>(length) : 0u);
    // Copies into the vector's own memory, so there is no array buffer to release afterwards.
    if (!copy.empty()) env->GetDoubleArrayRegion(array, 0, length, copy.data());
    StopOnPendingException(env);
    return copy;
}

JavaDoubleMatrix::JavaDoubleMatrix(JNIEnv* env, jobjectArray matrix) {
    if (matrix == nullptr) return;
    const jsize count = env->GetArrayLength(matrix);
    if (count <= 0) return;
    rows_.reserve(static_cast<std::size_t>(count));
    for (jsize i = 0; i < count; ++i) {
        LocalRef<jobject> row(env, env->GetObjectArrayElement(matrix, i));
        StopOnPendingException(env);
        rows_.push_back(ReadJavaDoubleArray(env, static_cast<jdoubleArray>(row.get())));
    }
    // Rows of 5, 3 and 4 values give 3 columns; a single null row gives 0. rows_ is not empty
    // here, because the early returns above have dealt with that.
    std::size_t shortest = rows_.front().size();
    for (const auto& row : rows_) shortest = std::min(shortest, row.size());
    columns_ = static_cast<int>(shortest);
    // The table points into the buffers of rows_, so no row may be resized once it is filled.
    for (const auto& row : rows_) rowTable_.push_back(row.data());
}

DefinedDouble ReadJavaDefinedDouble(JNIEnv* env, jobject value) {
    DefinedDouble d{0, 0.0};
    if (value == nullptr) return d;
    LocalRef<jclass> cls = FindClassOrStop(env, "dravento/jni/trel/calibration/DefinedDouble");
    const jmethodID isDefined = MethodOrStop(env, cls.get(), "isDefined", "()Z");
    const jmethodID getValue = MethodOrStop(env, cls.get(), "getValue", "()D");
    // getValue is called only for a defined value; a number left in an undefined object is ignored
    // and 0.0 is returned.
    if (CallBoolean(env, value, isDefined)) {
        d.defined = 1;
        d.value = CallDouble(env, value, getValue);
    }
    return d;
}

// ---- Value objects -------------------------------------------------------------------

LocalRef<jobject> NewJavaMessageText(JNIEnv* env, const char* classPath, const MessageText& message) {
    JavaObject m(env, classPath);
    const jmethodID setType = m.Method("setType", "(I)V");
    const jmethodID setMessage = m.Method("setMessage", "(Ljava/lang/String;)V");
    m.Call(setType, {JInt(message.type)});
    LocalRef<jstring> text = NewJavaString(env, message.text);
    m.Call(setMessage, {JObject(text.get())});
    // Ownership passes from m to the returned LocalRef, so the reference has exactly one owner
    // when m is destroyed.
    return LocalRef<jobject>(env, m.release());
}

LocalRef<jobject> NewJavaVersionInfo(JNIEnv* env, const char* classPath, const TVersionInfo& version) {
    JavaObject v(env, classPath);
    const jmethodID setMajor = v.Method("setMajor", "(I)V");
    const jmethodID setMinor = v.Method("setMinor", "(I)V");
    const jmethodID setBuild = v.Method("setBuild", "(I)V");
    const jmethodID setBug = v.Method("setBug", "(I)V");
    v.Call(setMajor, {JInt(version.major)});
    v.Call(setMinor, {JInt(version.minor)});
    v.Call(setBuild, {JInt(version.build)});
    v.Call(setBug, {JInt(version.bug)});
    return LocalRef<jobject>(env, v.release());
}

LocalRef<jobject> NewJavaDefinedDouble(JNIEnv* env, const DefinedDouble* value) {
    const DefinedDouble d = value != nullptr ? *value : DefinedDouble{0, 0.0};
    JavaObject j(env, "dravento/jni/trel/calibration/DefinedDouble");
    const jmethodID setIsDefined = j.Method("setIsDefined", "(Z)V");
    const jmethodID setValue = j.Method("setValue", "(D)V");
    // Only exactly 1 counts as defined, though the value is passed on in either case.
    j.Call(setIsDefined, {JBool(d.defined == 1)});
    j.Call(setValue, {JDouble(d.value)});
    return LocalRef<jobject>(env, j.release());
}

// addMessageSignature must accept the class named by messageClassPath. That class is looked up
// anew for each message, and its references are dropped again before the next one.
void AddMessages(JNIEnv* env, const JavaObject& result, const char* messageClassPath,
                 const char* addMessageSignature, const MessageText* messages, int count) {
    const jmethodID add = result.Method("addMessage", addMessageSignature);
    for (int i = 0; messages != nullptr && i < count; ++i) {
        LocalRef<jobject> m = NewJavaMessageText(env, messageClassPath, messages[i]);
        result.Call(add, {JObject(m.get())});
    }
}

// A null entry becomes an empty string, so Java receives as many lines as the library counted.
void AddDebugLines(JNIEnv* env, const JavaObject& result, char16_t* const* lines, int count) {
    const jmethodID add = result.Method("addDebugMessage", "(Ljava/lang/String;)V");
    for (int i = 0; lines != nullptr && i < count; ++i) {
        LocalRef<jstring> line = NewJavaString(env, lines[i]);
        result.Call(add, {JObject(line.get())});
    }
}

// ---- Shared natives --------------------------------------------------------------------

jobject AdapterVersionNative(JNIEnv* env, const char* versionClassPath) {
    return Guarded(env, [&]() -> jobject {
        TVersionInfo v{0, 0, 0, 0};
        GetAdapterDllVersionInfo(&v.major, &v.minor, &v.build, &v.bug);
        return NewJavaVersionInfo(env, versionClassPath, v).release();
    });
}

jobject CommonVersionNative(JNIEnv* env, const char* versionClassPath) {
    return Guarded(env, [&]() -> jobject {
        TVersionInfo v{0, 0, 0, 0};
        // The common library's export, not the engine's of the same name:
        // the bridge links both, and the linker may bind a plain reference
        // to either, so it is taken by its version node from the library
        // that holds InitMessages.
        using VersionFunction = void(int*, int*, int*, int*);
        auto* common = reinterpret_cast<VersionFunction*>(trel::platform::FindVersionedExport(
            reinterpret_cast<const void*>(&InitMessages), "GetDllVersionInfo", "TRELCOMMON_4"));
        if (common != nullptr) common(&v.major, &v.minor, &v.build, &v.bug);
        return NewJavaVersionInfo(env, versionClassPath, v).release();
    });
}

jboolean InitMessagesNative(JNIEnv* env, jstring path) {
    return Guarded(env, [&]() -> jboolean {
        const std::u16string wide = ReadJavaPath(env, path);
        return InitMessages(wide.c_str()) != 0 ? JNI_TRUE : JNI_FALSE;
    });
}

}  // namespace trel::bridge
