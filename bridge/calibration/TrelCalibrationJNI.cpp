// The natives of dravento.jni.trel.calibration.TrelCalibrationJNI: versions,
// the message catalogue, the calibration settings and the calibration-curve
// methods. The other method families have a source file each
// (<Family>Natives.cpp), built when their engine methods exist.
//
// Every calculation native copies the Java arrays, calls the export with the
// copies and the other parameters in Java order, builds the Java result and
// releases the native result and the copies.
#include "dravento_jni_trel_calibration_TrelCalibrationJNI.h"

#include <vector>

#include "bridge/calibration/CalibrationNatives.h"

namespace {
using namespace trel::bridge;
using namespace trel::bridge::calibration;
// The complete class name, used by both version natives. It is passed on directly and does not go
// through ClassPath.
constexpr const char* kVersionInfo = "dravento/jni/trel/calibration/VersionInfo";
}  // namespace

extern "C" {

// The JVM finds a native by its symbol, which is built from the package, class and method name.
// Renaming either side alone makes the Java call fail with an UnsatisfiedLinkError. The unnamed
// jobject is the Java instance, which none of these natives needs.
JNIEXPORT jobject JNICALL
Java_dravento_jni_trel_calibration_TrelCalibrationJNI_getTrelCalibrationAdapterDllVersion(JNIEnv* env, jobject) {
    return AdapterVersionNative(env, kVersionInfo);
}

// Fills the same Java class as the adapter version above, but through CommonVersionNative.
JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_getTrelCalibrationDllVersion(
    JNIEnv* env, jobject) {
    return CommonVersionNative(env, kVersionInfo);
}

JNIEXPORT jboolean JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_initMessages(JNIEnv* env, jobject,
                                                                                              jstring path) {
    return InitMessagesNative(env, path);
}

JNIEXPORT void JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_setTestOutputPath(JNIEnv* env, jobject,
                                                                                               jstring path) {
    Guarded(env, [&]() {
        const std::u16string wide = ReadJavaPath(env, path);  // null: no path, no file
        SetTestOutputPath(wide.c_str());
    });
}

// Sets the level for the engine as a whole: none of the calculation natives takes it as a
// parameter. The spelling "Convidence" is part of the exported symbol, so it has to stay the same
// as in the Java class.
JNIEXPORT jboolean JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_setConvidenceLevel(JNIEnv*, jobject,
                                                                                                    jint level) {
    // Maps the engine's answer to the two JNI constants, so Java sees a proper boolean whatever
    // true value comes back.
    return SetConvidenceLevel(level) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_getConvidenceLevel(JNIEnv*, jobject) {
    return GetConvidenceLevel();
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_calibrationCurve(
    JNIEnv* env, jobject, jdoubleArray ym, jdoubleArray xcal, jdoubleArray ycal, jshort model, jboolean weighted,
    jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> ymC = ReadJavaDoubleArray(env, ym);
        const std::vector<double> xcalC = ReadJavaDoubleArray(env, xcal);
        const std::vector<double> ycalC = ReadJavaDoubleArray(env, ycal);
        NativeResult<CalibrationCurveResult, FreeCalibrationCurveResult> r(
            CalibrationCurve(ymC.data(), Count(ymC), xcalC.data(), Count(xcalC), ycalC.data(), Count(ycalC), model,
                             Flag(weighted), flags));
        return JavaCalibrationResult(env, r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_calibrationCurveCal(
    JNIEnv* env, jobject, jdoubleArray xcal, jdoubleArray ycal, jshort model, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> xcalC = ReadJavaDoubleArray(env, xcal);
        const std::vector<double> ycalC = ReadJavaDoubleArray(env, ycal);
        NativeResult<CalibrationCurveCalResult, FreeCalibrationCurveCalResult> r(CalibrationCurveCal(
            xcalC.data(), Count(xcalC), ycalC.data(), Count(ycalC), model, Flag(weighted), flags));
        return JavaCalResult(env, "CalibrationCurveCalResult", r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_calibrationCurveSmpl(
    JNIEnv* env, jobject, jdoubleArray ym, jdoubleArray fit, jdouble varc, jobjectArray cov, jint ncal, jshort model,
    jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> ymC = ReadJavaDoubleArray(env, ym);
        const std::vector<double> fitC = ReadJavaDoubleArray(env, fit);
        const JavaDoubleMatrix covC(env, cov);
        NativeResult<CalibrationCurveSmplResult, FreeCalibrationCurveSmplResult> r(CalibrationCurveSmpl(
            ymC.data(), Count(ymC), fitC.data(), Count(fitC), varc, covC.Rows(), covC.RowCount(), covC.ColumnCount(),
            ncal, model, Flag(weighted), flags));
        return JavaSmplResult(env, "CalibrationCurveSmplResult", r.get());
    });
}

}  // extern "C"
