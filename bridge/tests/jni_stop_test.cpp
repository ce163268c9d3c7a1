// The natives called straight from C++ in a JVM whose host classes have a
// misspelt member (the broken fixtures first on the class path): each native
// stops at the failed lookup, returns null with the JVM's NoSuchMethodError
// pending, and still releases the native result it holds. Under the
// sanitizers this process runs with leak detection (the JVM's own
// allocations suppressed), so a native result left behind fails it.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

#include "dravento_jni_trel_calibration_TrelCalibrationJNI.h"
#include "dravento_jni_trel_evaluation_TrelEvaluationJNI.h"
#include "JvmProcess.h"

namespace {

JNIEnv* g_env = nullptr;

class Jvm : public ::testing::Environment {
public:
    void SetUp() override {
        g_env = trel::testing::CreateCheckedJvm(
            {std::string("-Djava.class.path=") + TREL_BROKEN_JAR + ":" + TREL_FIXTURES_JAR}, false);
        ASSERT_NE(g_env, nullptr);
    }
};

class StopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_env, nullptr);
        env = g_env;
        ASSERT_EQ(env->PushLocalFrame(32), 0);
    }
    void TearDown() override { env->PopLocalFrame(nullptr); }

    jdoubleArray Doubles(const std::vector<double>& v) {
        jdoubleArray a = env->NewDoubleArray(static_cast<jsize>(v.size()));
        env->SetDoubleArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
        return a;
    }
    // The call returned null with a NoSuchMethodError pending, which is cleared.
    void ExpectStopped(jobject result) {
        EXPECT_EQ(result, nullptr);
        ASSERT_TRUE(env->ExceptionCheck());
        jthrowable error = env->ExceptionOccurred();
        env->ExceptionClear();
        jclass noSuchMethod = env->FindClass("java/lang/NoSuchMethodError");
        EXPECT_TRUE(env->IsInstanceOf(error, noSuchMethod));
    }
    JNIEnv* env = nullptr;
};

TEST_F(StopTest, EvaluationStoppedWhileBuildingMessagesReleasesItsResult) {
    // Technique 8: one message, whose MessageText lacks "setMessage".
    std::vector<double> y(40);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>(i % 5);
    ExpectStopped(Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_doEval(
        env, nullptr, 8, Doubles(y), 0.0, 1.0, nullptr, Doubles({}), 0, 0, -1));
    ExpectStopped(Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_doSmooth(env, nullptr, 8, Doubles(y), 0.01,
                                                                                Doubles({}), 0, -1));
}

TEST_F(StopTest, CalibrationStoppedAtItsDefinedDoubleReleasesItsResult) {
    // DefinedDouble lacks "setIsDefined": the first value setter stops.
    ExpectStopped(Java_dravento_jni_trel_calibration_TrelCalibrationJNI_calibrationCurve(
        env, nullptr, Doubles({0.52, 0.55}), Doubles({1, 2, 3, 4, 5}), Doubles({0.21, 0.39, 0.62, 0.79, 1.02}), 2,
        JNI_FALSE, 3));
}

TEST_F(StopTest, VersionsStopAtTheMissingSetter) {
    ExpectStopped(Java_dravento_jni_trel_calibration_TrelCalibrationJNI_getTrelCalibrationAdapterDllVersion(env, nullptr));
    ExpectStopped(Java_dravento_jni_trel_calibration_TrelCalibrationJNI_getTrelCalibrationDllVersion(env, nullptr));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Jvm);
    return RUN_ALL_TESTS();
}
