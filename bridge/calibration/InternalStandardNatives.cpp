// The natives of the internal-standard methods.
#include "dravento_jni_trel_calibration_TrelCalibrationJNI.h"

#include <vector>

#include "bridge/calibration/CalibrationNatives.h"

namespace {
using namespace trel::bridge;
using namespace trel::bridge::calibration;
}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_internalStandard(
    JNIEnv* env, jobject, jdoubleArray Ismpl, jdoubleArray Ismplref, jdoubleArray Ical, jdoubleArray Icalref,
    jdouble concsmplref, jdoubleArray conccal, jshort model, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, Ismpl);
        const std::vector<double> b = ReadJavaDoubleArray(env, Ismplref);
        const std::vector<double> c = ReadJavaDoubleArray(env, Ical);
        const std::vector<double> d = ReadJavaDoubleArray(env, Icalref);
        const std::vector<double> e = ReadJavaDoubleArray(env, conccal);
        NativeResult<InternalStandardResult, FreeInternalStandardResult> r(
            InternalStandard(a.data(), Count(a), b.data(), Count(b), c.data(), Count(c), d.data(), Count(d),
                             concsmplref, e.data(), Count(e), model, Flag(weighted), flags));
        return JavaCalibrationResult(env, r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_internalStandardCal(
    JNIEnv* env, jobject, jdoubleArray Ical, jdoubleArray Icalref, jdoubleArray conccal, jshort model,
    jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, Ical);
        const std::vector<double> b = ReadJavaDoubleArray(env, Icalref);
        const std::vector<double> c = ReadJavaDoubleArray(env, conccal);
        NativeResult<InternalStandardCalResult, FreeInternalStandardCalResult> r(InternalStandardCal(
            a.data(), Count(a), b.data(), Count(b), c.data(), Count(c), model, Flag(weighted), flags));
        return JavaCalResult(env, "InternalStandardCalResult", r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_internalStandardSmpl(
    JNIEnv* env, jobject, jdoubleArray Ismpl, jdoubleArray Ismplref, jdouble concsmplref, jdoubleArray fit,
    jdouble varc, jobjectArray cov, jint ncal, jshort model, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, Ismpl);
        const std::vector<double> b = ReadJavaDoubleArray(env, Ismplref);
        const std::vector<double> f = ReadJavaDoubleArray(env, fit);
        const JavaDoubleMatrix m(env, cov);
        NativeResult<InternalStandardSmplResult, FreeInternalStandardSmplResult> r(InternalStandardSmpl(
            a.data(), Count(a), b.data(), Count(b), concsmplref, f.data(), Count(f), varc, m.Rows(), m.RowCount(),
            m.ColumnCount(), ncal, model, Flag(weighted), flags));
        return JavaSmplResult(env, "InternalStandardSmplResult", r.get());
    });
}

}  // extern "C"
