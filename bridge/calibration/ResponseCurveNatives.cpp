// The natives of the response-curve methods.
#include "dravento_jni_trel_calibration_TrelCalibrationJNI.h"

#include <vector>

#include "bridge/calibration/CalibrationNatives.h"

namespace {
using namespace trel::bridge;
using namespace trel::bridge::calibration;
}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_responseCurve(
    JNIEnv* env, jobject, jdoubleArray Ical, jint ncal, jdoubleArray Ismpl, jint nsmpl, jdoubleArray xcal,
    jdouble cutrel, jshort model, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, Ical);
        const std::vector<double> b = ReadJavaDoubleArray(env, Ismpl);
        const std::vector<double> c = ReadJavaDoubleArray(env, xcal);
        NativeResult<ResponseCurveResult, FreeResponseCurveResult> r(ResponseCurve(
            a.data(), Count(a), ncal, b.data(), Count(b), nsmpl, c.data(), Count(c), cutrel, model, Flag(weighted),
            flags));
        return JavaCalibrationResult(env, r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_responseCurveCal(
    JNIEnv* env, jobject, jdoubleArray Ical, jint ncal, jdoubleArray xcal, jdouble cutrel, jshort model,
    jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, Ical);
        const std::vector<double> c = ReadJavaDoubleArray(env, xcal);
        NativeResult<ResponseCurveCalResult, FreeResponseCurveCalResult> r(
            ResponseCurveCal(a.data(), Count(a), ncal, c.data(), Count(c), cutrel, model, Flag(weighted), flags));
        const ResponseCurveCalResult* response = r.get();
        jmethodID setNormcal = nullptr, setLencal = nullptr;
        // "setNormcal" and "setLencal" come after "setR2", before the coefficients.
        return JavaCalResult(
            env, "ResponseCurveCalResult", response,
            [&](JavaObject& j) {
                setNormcal = j.Method("setNormcal", "(D)V");
                setLencal = j.Method("setLencal", "(I)V");
            },
            [&](JavaObject& j) {
                j.Call(setNormcal, {JDouble(response->GetNormcal())});
                j.Call(setLencal, {JInt(response->GetLencal())});
            });
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_responseCurveSmpl(
    JNIEnv* env, jobject, jdoubleArray xcal, jdouble normcal, jdoubleArray Ical, jint ncal, jdoubleArray Ismpl,
    jint nsmpl, jint lencal, jdoubleArray fit, jdouble varc, jobjectArray cov, jshort model, jboolean weighted,
    jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> x = ReadJavaDoubleArray(env, xcal);
        const std::vector<double> a = ReadJavaDoubleArray(env, Ical);
        const std::vector<double> b = ReadJavaDoubleArray(env, Ismpl);
        const std::vector<double> f = ReadJavaDoubleArray(env, fit);
        const JavaDoubleMatrix m(env, cov);
        NativeResult<ResponseCurveSmplResult, FreeResponseCurveSmplResult> r(ResponseCurveSmpl(
            x.data(), Count(x), normcal, a.data(), Count(a), ncal, b.data(), Count(b), nsmpl, lencal, f.data(),
            Count(f), varc, m.Rows(), m.RowCount(), m.ColumnCount(), model, Flag(weighted), flags));
        return JavaSmplResult(env, "ResponseCurveSmplResult", r.get());
    });
}

}  // extern "C"
