// Memory running out at each allocation of a native call in turn: every
// case of the case files (and the path natives) through the real bridge
// libraries, which a JVM created in this process loads (-Xcheck:jni, its
// output captured: any warning fails). The operator new of this program
// (testsupport/AllocationCount.h) serves the bridges and the engines too and
// fails on request, on the calling thread only; the JVM allocates its own way.
//
// A native whose allocation fails raises OutOfMemoryError or gives the result
// it gives when nothing fails; when only that one allocation fails (memory
// is short for a moment), an aborted result with the standard exception
// 30000 is also right. Never a silent null, another exception, a different
// result reported as a success, a crash or, under the sanitizers, a leak.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "JvmProcess.h"
#include "testsupport/AllocationCount.h"

namespace {

using trel::testing::allocationCount;
using trel::testing::allocationsBeforeFailure;
using trel::testing::failingAllocations;

// The JVM and the numbered calls of trel.bridge.CaseCalls.
struct Calls {
    JNIEnv* env = nullptr;
    jclass cls = nullptr;
    jmethodID call = nullptr;
    jmethodID name = nullptr;
    jmethodID evaluates = nullptr;
    jclass outOfMemory = nullptr;
    int count = 0;
};
Calls g_calls;

std::string Text(JNIEnv* env, jstring s) {
    if (s == nullptr) return "<null>";
    const char* bytes = env->GetStringUTFChars(s, nullptr);
    std::string text = bytes != nullptr ? bytes : "<no characters>";
    if (bytes != nullptr) env->ReleaseStringUTFChars(s, bytes);
    return text;
}

class Jvm : public ::testing::Environment {
public:
    void SetUp() override {
        JNIEnv* env = trel::testing::CreateCheckedJvm(
            {std::string("-Djava.class.path=") + TREL_TESTS_JAR + ":" + TREL_FIXTURES_JAR,
             std::string("-Djava.library.path=") + TREL_LIB_DIR},
            true);
        ASSERT_NE(env, nullptr);
        g_calls.env = env;
        jclass cls = env->FindClass("trel/bridge/CaseCalls");
        ASSERT_NE(cls, nullptr);
        g_calls.cls = static_cast<jclass>(env->NewGlobalRef(cls));
        jclass oom = env->FindClass("java/lang/OutOfMemoryError");
        ASSERT_NE(oom, nullptr);
        g_calls.outOfMemory = static_cast<jclass>(env->NewGlobalRef(oom));
        const jmethodID load =
            env->GetStaticMethodID(cls, "load", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I");
        g_calls.call = env->GetStaticMethodID(cls, "call", "(I)Ljava/lang/String;");
        g_calls.name = env->GetStaticMethodID(cls, "name", "(I)Ljava/lang/String;");
        g_calls.evaluates = env->GetStaticMethodID(cls, "evaluates", "(I)Z");
        ASSERT_TRUE(load != nullptr && g_calls.call != nullptr && g_calls.name != nullptr &&
                    g_calls.evaluates != nullptr);
        jstring calibration = env->NewStringUTF(TREL_CALIBRATION_CASES);
        jstring evaluation = env->NewStringUTF(TREL_EVALUATION_CASES);
        jstring work = env->NewStringUTF(TREL_WORK_DIR);
        g_calls.count = env->CallStaticIntMethod(cls, load, calibration, evaluation, work);
        ASSERT_FALSE(env->ExceptionCheck());
        ASSERT_GT(g_calls.count, 0);
    }
};

// What one call gave: its dump, or the exception it raised.
struct Outcome {
    bool raised = false;
    bool outOfMemory = false;
    std::string text;  // the dump, or the exception's text
};

// Call i with the failure armed as given (-1: none); allocations counts what
// the call allocated.
Outcome CallFailing(int i, long failAfter, long failing, long* allocations = nullptr) {
    JNIEnv* env = g_calls.env;
    Outcome outcome;
    env->PushLocalFrame(16);
    const long before = allocationCount;
    failingAllocations = failing;
    allocationsBeforeFailure = failAfter;
    jobject dump = env->CallStaticObjectMethod(g_calls.cls, g_calls.call, static_cast<jint>(i));
    allocationsBeforeFailure = -1;
    if (allocations != nullptr) *allocations = allocationCount - before;
    if (jthrowable error = env->ExceptionOccurred()) {
        env->ExceptionClear();
        outcome.raised = true;
        outcome.outOfMemory = env->IsInstanceOf(error, g_calls.outOfMemory) == JNI_TRUE;
        jclass throwable = env->FindClass("java/lang/Throwable");
        const jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(env->CallObjectMethod(error, toString));
        outcome.text = env->ExceptionCheck() ? "<no text>" : Text(env, text);
        env->ExceptionClear();
    } else {
        outcome.text = Text(env, static_cast<jstring>(dump));
    }
    env->PopLocalFrame(nullptr);
    return outcome;
}

std::string Name(int i) {
    JNIEnv* env = g_calls.env;
    env->PushLocalFrame(4);
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(g_calls.cls, g_calls.name, static_cast<jint>(i)));
    const std::string name = env->ExceptionCheck() ? "<no name>" : Text(env, text);
    env->ExceptionClear();
    env->PopLocalFrame(nullptr);
    return name;
}

bool Evaluates(int i) {
    const bool evaluates =
        g_calls.env->CallStaticBooleanMethod(g_calls.cls, g_calls.evaluates, static_cast<jint>(i)) == JNI_TRUE;
    return !g_calls.env->ExceptionCheck() && evaluates;
}

// The calls EachAllocation makes: the evaluation cases, or all others (the
// calibration cases, the path and version natives).
enum class Engines { Calibration, Evaluation };

bool Aborted(const std::string& dump) {
    return dump.rfind("aborted 1\n", 0) == 0 || dump.find("\naborted 1\n") != std::string::npos;
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_calls.env, nullptr);
        trel::testing::jvmOutput.clear();
    }
    void TearDown() override {
        EXPECT_EQ(trel::testing::jvmOutput.find("WARNING"), std::string::npos) << trel::testing::jvmOutput;
    }

    // Every call, failing at each of its allocations in turn: failing
    // allocations from there on (all when negative).
    void EachAllocation(long failing, Engines engines) {
        for (int i = 0; i < g_calls.count; ++i) {
            if (Evaluates(i) != (engines == Engines::Evaluation)) continue;
            SCOPED_TRACE(Name(i));
            CallFailing(i, -1, -1);  // what a first call sets up once is set up now
            long allocations = 0;
            const Outcome expected = CallFailing(i, -1, -1, &allocations);
            ASSERT_FALSE(expected.raised) << expected.text;
            for (long k = 0; k < allocations; ++k) {
                const Outcome o = CallFailing(i, k, failing);
                const bool right = o.raised ? o.outOfMemory
                                            : o.text == expected.text || (failing >= 0 && Aborted(o.text));
                if (!right) {
                    ADD_FAILURE() << "allocation " << k << " of " << allocations << " failing gives "
                                  << (o.raised ? "" : "the result\n") << o.text << "\ninstead of OutOfMemoryError or\n"
                                  << expected.text;
                    break;  // the first failing allocation of a call says enough
                }
            }
        }
    }
};

// Memory exhausted from that allocation on.
TEST_F(AllocationFailure, MemoryExhaustedAtEachAllocationRaisesOutOfMemory) {
    EachAllocation(-1, Engines::Calibration);
}

// Only that one allocation fails; the next ones succeed again.
TEST_F(AllocationFailure, OneFailingAllocationRaisesOutOfMemoryOrAborts) { EachAllocation(1, Engines::Calibration); }

// Two in a row: the second is the first allocation of whatever handles the
// first failure.
TEST_F(AllocationFailure, TwoFailingAllocationsRaiseOutOfMemoryOrAbort) { EachAllocation(2, Engines::Calibration); }

TEST_F(AllocationFailure, MemoryExhaustedInAnEvaluationRaisesOutOfMemory) {
    EachAllocation(-1, Engines::Evaluation);
}

TEST_F(AllocationFailure, OneFailingAllocationInAnEvaluationRaisesOutOfMemoryOrAborts) {
    EachAllocation(1, Engines::Evaluation);
}

// Two in a row: recording the failure fails too; the call is still aborted.
TEST_F(AllocationFailure, TwoFailingAllocationsInAnEvaluationRaiseOutOfMemoryOrAbort) {
    EachAllocation(2, Engines::Evaluation);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Jvm);
    return RUN_ALL_TESTS();
}
