// The shared JNI routines and the evaluation object conversions against a
// real JVM created in this process (-Xcheck:jni, its output captured: any
// warning fails). Covers what the Java groups cannot reach: records the
// engine never produces (a result without a substance name), the modified
// UTF-8 decoder, and failed lookups.
#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/evaluation/EvaluationObjects.h"
#include "bridge/shared/AdapterVersion.h"
#include "bridge/shared/JniSupport.h"
#include "JvmProcess.h"
#include "testsupport/LoadedLibrary.h"

namespace {

using namespace trel::bridge;

class Jvm : public ::testing::Environment {
public:
    static JNIEnv* env;
    void SetUp() override {
        env = trel::testing::CreateCheckedJvm({std::string("-Djava.class.path=") + TREL_FIXTURES_JAR}, true);
        ASSERT_NE(env, nullptr);
    }
};
JNIEnv* Jvm::env = nullptr;

class JniSupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Jvm::env, nullptr);
        env = Jvm::env;
        ASSERT_EQ(env->PushLocalFrame(64), 0);
        trel::testing::jvmOutput.clear();
    }
    void TearDown() override {
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
        EXPECT_EQ(trel::testing::jvmOutput.find("WARNING"), std::string::npos) << trel::testing::jvmOutput;
    }
    std::u16string Chars(jstring s) { return ReadJavaChars(env, s); }
    jstring Call(jobject obj, const char* cls, const char* name) {
        LocalRef<jclass> c = FindClassOrStop(env, cls);
        jmethodID m = MethodOrStop(env, c.get(), name, "()Ljava/lang/String;");
        return static_cast<jstring>(CallObject(env, obj, m).release());
    }
    JNIEnv* env = nullptr;
};

// The decoder needs no JNIEnv, so this test runs without the fixture. In the surrogate case ED A0
// BD gives D83D and ED B8 80 gives DE00, the two UTF-16 units of U+1F600. Malformed input yields
// one U+FFFD for each bad byte, hence two for the truncated E6 B8.
TEST(ModifiedUtf8, DecodesEveryUnitAsTheJniWritesIt) {
    struct Case {
        const char* what;
        const char* bytes;
        // The case with an embedded U+0000 passes the length 3 explicitly, because construction
        // from the bare literal would end at the zero after "a".
        std::u16string expected;
    } cases[] = {
        {"ASCII", "abc", u"abc"},
        {"two bytes", "\xC3\x9F", u"\u00DF"},
        {"three bytes", "\xE6\xB8\xAC", u"\u6E2C"},
        {"a surrogate pair as two three-byte units", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
        {"U+0000 as C0 80", "a\xC0\x80" "b", std::u16string(u"a\0b", 3)},
        {"a stray continuation byte", "a\x80" "b", u"a\uFFFDb"},
        {"a truncated sequence", "a\xE6\xB8", u"a\uFFFD\uFFFD"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeModifiedUtf8(c.bytes), c.expected) << c.what;
    EXPECT_EQ(DecodeModifiedUtf8(nullptr), u"");
}

TEST_F(JniSupportTest, NullTextsBecomeEmptyStrings) {
    // A null native text must become a real Java string of length 0, not a null reference, so Java
    // callers can use it unchecked.
    LocalRef<jstring> s = NewJavaString(env, nullptr);
    ASSERT_NE(s.get(), nullptr);
    EXPECT_EQ(env->GetStringLength(s.get()), 0);
    EXPECT_EQ(ReadJavaChars(env, nullptr), u"");
    EXPECT_EQ(ReadJavaPath(env, nullptr), u"");

    MessageText m{1, nullptr};
    LocalRef<jobject> j = NewJavaMessageText(env, "dravento/jni/trel/calibration/MessageText", m);
    jstring text = Call(j.get(), "dravento/jni/trel/calibration/MessageText", "getMessage");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Chars(text), u"");
}

TEST_F(JniSupportTest, TextsKeepEveryUnit) {
    // Mixes characters of one, two and three bytes in modified UTF-8 with a surrogate pair, so a
    // unit lost or altered in either direction breaks the comparison.
    const std::u16string text = u"Pr\u00FCfung \u00DF \u6E2C\u5B9A \U0001F600";
    LocalRef<jstring> s = NewJavaString(env, text.c_str());
    EXPECT_EQ(ReadJavaChars(env, s.get()), text);
    EXPECT_EQ(ReadJavaPath(env, s.get()), text);
}

TEST_F(JniSupportTest, APathHoldingANulIsTheEmptyPath) {
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string path;
    } cases[] = {
        {"a NUL inside", std::u16string(u"/tmp/msgs.txt\0.nonexistent", 26), u""},
        {"a NUL at the end", std::u16string(u"/tmp/msgs.txt\0", 14), u""},
        {"only a NUL", std::u16string(1, u'\0'), u""},
        {"no NUL", u"/tmp/msgs \u00DF.txt", u"/tmp/msgs \u00DF.txt"},
    };
    for (const Case& c : cases) {
        jstring s = env->NewString(reinterpret_cast<const jchar*>(c.text.data()), static_cast<jsize>(c.text.size()));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ReadJavaPath(env, s), c.path) << c.what;
        EXPECT_EQ(ReadJavaChars(env, s), c.text) << c.what;  // a name keeps its NUL
        env->DeleteLocalRef(s);
    }
}

// What a native's body ends in, and what the Java caller then receives.
TEST_F(JniSupportTest, GuardedRaisesOutOfMemoryOnlyForAnAllocationFailure) {
    const auto missingClass = [this] { env->FindClass("dravento/jni/trel/evaluation/Missing"); };
    struct Case {
        const char* what;
        std::function<void()> body;
        const char* pending;  // the Java exception the caller receives; null: none
    } cases[] = {
        {"an allocation failure", [] { throw std::bad_alloc(); }, "java/lang/OutOfMemoryError"},
        {"an export without a result", [] { AllocatedResult<DoEvalResult>(nullptr); },
         "java/lang/OutOfMemoryError"},
        {"a stop", [&] { missingClass(); throw JavaStop{}; }, "java/lang/NoClassDefFoundError"},
        // No JNI call may follow the pending error, and it reaches the caller.
        {"an allocation failure after a Java exception", [&] { missingClass(); throw std::bad_alloc(); },
         "java/lang/NoClassDefFoundError"},
        {"another standard exception", [] { throw std::runtime_error("other"); }, nullptr},
        {"a thrown text", [] { throw "text"; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const jobject object = Guarded(env, [&]() -> jobject {
            c.body();
            return env->NewStringUTF("not reached");
        });
        EXPECT_EQ(object, nullptr);
        const jboolean flag = Guarded(env, [&]() -> jboolean {
            if (env->ExceptionCheck()) env->ExceptionClear();  // the same case once more
            c.body();
            return JNI_TRUE;
        });
        EXPECT_EQ(flag, JNI_FALSE);
        const LocalRef<jthrowable> error(env, env->ExceptionOccurred());
        env->ExceptionClear();
        if (c.pending == nullptr) {
            EXPECT_EQ(error.get(), nullptr);
            continue;
        }
        ASSERT_NE(error.get(), nullptr);
        LocalRef<jclass> expected = FindClassOrStop(env, c.pending);
        EXPECT_TRUE(env->IsInstanceOf(error.get(), expected.get()));
    }
    // A native without a result type ends the same way.
    Guarded(env, [] { throw std::bad_alloc(); });
    const LocalRef<jthrowable> error(env, env->ExceptionOccurred());
    env->ExceptionClear();
    ASSERT_NE(error.get(), nullptr);
    LocalRef<jclass> outOfMemory = FindClassOrStop(env, "java/lang/OutOfMemoryError");
    EXPECT_TRUE(env->IsInstanceOf(error.get(), outOfMemory.get()));
    LocalRef<jclass> throwable = FindClassOrStop(env, "java/lang/Throwable");
    const jmethodID getMessage = MethodOrStop(env, throwable.get(), "getMessage", "()Ljava/lang/String;");
    LocalRef<jobject> message = CallObject(env, error.get(), getMessage);
    EXPECT_EQ(Chars(static_cast<jstring>(message.get())), u"the native library could not allocate memory");
}

TEST_F(JniSupportTest, ResultWithoutSubstanceNameGetsTheEmptyName) {
    TResult t;  // substanceName null, no base-line points
    t.peakXCoarse = 57;
    t.maxPeakX = 57.25;
    t.baseLine.startX = 40;
    t.baseLine.endX = 70;
    LocalRef<jobject> r = evaluation::NewJavaResult(env, t);
    jstring name = Call(r.get(), "dravento/jni/trel/evaluation/Result", "getSubstanceName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Chars(name), u"");
    LocalRef<jclass> cls = FindClassOrStop(env, "dravento/jni/trel/evaluation/Result");
    // The conversion to Java lowers x positions by one: the native 57 reads back as 56 and 57.25
    // as 56.25, so the fraction survives.
    EXPECT_EQ(CallInt(env, r.get(), MethodOrStop(env, cls.get(), "getPeakXCoarse", "()I")), 56);
    EXPECT_EQ(CallDouble(env, r.get(), MethodOrStop(env, cls.get(), "getMaxPeakX", "()D")), 56.25);

    TOutput o;
    LocalRef<jobject> out = evaluation::NewJavaOutput(env, o);
    jstring outName = Call(out.get(), "dravento/jni/trel/evaluation/Output", "getSubstanceName");
    ASSERT_NE(outName, nullptr);
    EXPECT_EQ(Chars(outName), u"");
}

// Builds a Java double[][] for the matrix tests. The array starts with null elements, so skipping
// nullRow leaves that row null, and the default of -1 matches no row.
jobjectArray Matrix(JNIEnv* env, const std::vector<std::vector<double>>& rows, int nullRow = -1) {
    // "[D" is the JNI name of the class double[], the element type of a double[][].
    LocalRef<jclass> rowClass = FindClassOrStop(env, "[D");
    jobjectArray m = env->NewObjectArray(static_cast<jsize>(rows.size()), rowClass.get(), nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<int>(i) == nullRow) continue;
        jdoubleArray row = env->NewDoubleArray(static_cast<jsize>(rows[i].size()));
        env->SetDoubleArrayRegion(row, 0, static_cast<jsize>(rows[i].size()), rows[i].data());
        env->SetObjectArrayElement(m, static_cast<jsize>(i), row);
        // The outer array keeps the row alive, so the local reference can go at once and the loop
        // holds one row reference at a time.
        env->DeleteLocalRef(row);
    }
    return m;
}

// The column count is the shortest row's length, so that each row can be indexed up to it. Rows of
// 2 and 1 values give one column, and a null row counts as length 0, while the row count stays
// complete.
TEST_F(JniSupportTest, MatricesAreReadToTheShortestRow) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        int nullRow;
        int columns;
    } cases[] = {
        {"square", {{1, 2}, {3, 4}}, -1, 2},
        {"a longer first row", {{1, 2, 9}, {3, 4}}, -1, 2},
        {"a shorter last row", {{1, 2}, {3}}, -1, 1},
        {"an empty row", {{1, 2}, {}}, -1, 0},
        {"a null row", {{1, 2}, {3, 4}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JavaDoubleMatrix m(env, Matrix(env, c.rows, c.nullRow));
        ASSERT_EQ(m.RowCount(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(m.ColumnCount(), c.columns);
        for (int i = 0; i < m.RowCount(); ++i) {
            for (int j = 0; j < m.ColumnCount(); ++j) EXPECT_EQ(m.Rows()[i][j], c.rows[i][j]);
        }
    }
    JavaDoubleMatrix none(env, nullptr);
    EXPECT_EQ(none.Rows(), nullptr);
    EXPECT_EQ(none.RowCount(), 0);
    EXPECT_EQ(none.ColumnCount(), 0);
    // An array without rows gives a null row table, just as a null array does.
    JavaDoubleMatrix empty(env, Matrix(env, {}));
    EXPECT_EQ(empty.Rows(), nullptr);
    EXPECT_EQ(empty.ColumnCount(), 0);
    EXPECT_TRUE(ReadJavaDoubleArray(env, nullptr).empty());
}

TEST_F(JniSupportTest, DefinedDoublesInAndOut) {
    DefinedDouble none = ReadJavaDefinedDouble(env, nullptr);
    EXPECT_EQ(none.defined, 0);
    EXPECT_EQ(none.value, 0.0);
    // The third case has a flag that is neither 0 nor 1: {2, 7.0} must come back as {0, 0.0}.
    const DefinedDouble cases[] = {{1, 0.25}, {0, 0.0}, {2, 7.0}};
    for (const DefinedDouble& d : cases) {
        LocalRef<jobject> j = NewJavaDefinedDouble(env, &d);
        const DefinedDouble back = ReadJavaDefinedDouble(env, j.get());
        // Only a flag of 1 is defined; an undefined value reads back as 0.
        EXPECT_EQ(back.defined, d.defined == 1 ? 1 : 0);
        EXPECT_EQ(back.value, d.defined == 1 ? d.value : 0.0);
    }
    LocalRef<jobject> undefined = NewJavaDefinedDouble(env, nullptr);
    EXPECT_EQ(ReadJavaDefinedDouble(env, undefined.get()).defined, 0);
}

// A failed lookup throws JavaStop in C++ and leaves the Java error pending for the caller. Each
// error is cleared before the next lookup, because few JNI functions may be called while one is
// pending, and TearDown expects none.
TEST_F(JniSupportTest, FailedLookupsStopWithTheJvmErrorPending) {
    LocalRef<jclass> cls = FindClassOrStop(env, "dravento/jni/trel/evaluation/Point");
    EXPECT_THROW(MethodOrStop(env, cls.get(), "setZ", "(D)V"), JavaStop);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    EXPECT_THROW(FindClassOrStop(env, "dravento/jni/trel/evaluation/Missing"), JavaStop);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    EXPECT_THROW(JavaObject(env, "dravento/jni/trel/evaluation/Missing"), JavaStop);
    env->ExceptionClear();
}

TEST_F(JniSupportTest, ManyObjectsHoldFewLocalReferences) {
    // A base line of many points: each point's references are released in
    // the loop, so -Xcheck:jni sees no frame overflow.
    std::vector<TPoint> points(2000);
    // With 2000 points, even one reference kept per point would far exceed the 64 the fixture's
    // frame was opened for. The warning would show up in TearDown.
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = TPoint{double(i), 2.0 * i};
    TBaseLine b;
    b.functionPoints = points.data();
    b.functionPointCount = static_cast<int>(points.size());
    LocalRef<jobject> line = evaluation::NewJavaBaseLine(env, b);
    ASSERT_NE(line.get(), nullptr);
    b.functionPoints = nullptr;  // the vector owns them
}

TEST(AdapterVersion, EachBridgeReportsItsOwnFileVersion) {
    struct Case {
        const char* file;
        const char* node;
    } cases[] = {{"libTrelCalibrationAdapterJNI.so", "TRELCALIBRATIONADAPTER_4"},
                 {"libTrelEvaluationAdapterJNI.so", "TRELEVALUATIONADAPTER_4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const trel::testing::LoadedLibrary bridge(trel::testing::BuiltLibrary(c.file), c.node);
        ASSERT_TRUE(bridge.Loaded()) << dlerror();
        // decltype gives the function's type from the header, so the looked-up symbol is called
        // with the declared signature.
        auto* report = bridge.Find<decltype(GetAdapterDllVersionInfo)>("GetAdapterDllVersionInfo");
        ASSERT_NE(report, nullptr);
        // Starting at -1 exposes an output the call did not write, since 0 is itself an expected
        // value.
        int v[4] = {-1, -1, -1, -1};
        report(&v[0], &v[1], &v[2], &v[3]);
        EXPECT_EQ(v[0], 4);
        EXPECT_EQ(v[1], 0);
        EXPECT_EQ(v[2], 8);
        EXPECT_EQ(v[3], 0);
        report(nullptr, nullptr, nullptr, nullptr);  // missing outputs are skipped
        // A bridge exports no GetDllVersionInfo of its own.
        EXPECT_EQ(bridge.Symbol("GetDllVersionInfo"), nullptr);
    }
}

}  // namespace

// The environment must be registered before RUN_ALL_TESTS, which runs its SetUp ahead of the first
// test. GoogleTest takes ownership of the object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Jvm);
    return RUN_ALL_TESTS();
}
