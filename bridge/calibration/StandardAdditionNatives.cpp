// The natives of the standard-addition methods: standardAddition and lat.
// Neither takes a model: their Java parameters end with weighted and flags.
#include "dravento_jni_trel_calibration_TrelCalibrationJNI.h"

#include <vector>

#include "bridge/calibration/CalibrationNatives.h"

namespace {
using namespace trel::bridge;
using namespace trel::bridge::calibration;

// Builds the result of lat: the common calibration layout plus a list of concentrations. The class
// name is "LatResult", spelled differently from the native LATResult, and has to match the Java
// class exactly because it is looked up by name at run time.
jobject JavaLatResult(JNIEnv* env, const LATResult* r) {
    jmethodID setRes = nullptr, setStd = nullptr, setR2 = nullptr, addFung = nullptr, addConc = nullptr;
    return BuildJavaResult(
        env, "LatResult", r->HasAborted() == 1, r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(),
        r->GetDebugNumber(),
        [&](JavaObject& j) {
            setRes = j.Method("setRes", "(D)V");
            setStd = j.Method("setStd", kDefinedDoubleSig);
            setR2 = j.Method("setR2", kDefinedDoubleSig);
            addFung = j.Method("addFungValue", "(D)V");
            addConc = j.Method("addConcValue", "(D)V");
        },
        [&](JavaObject& j) {
            j.Call(setRes, {JDouble(r->GetRes())});
            SetDefinedDouble(env, j, setStd, r->GetStd());
            SetDefinedDouble(env, j, setR2, r->GetR2());
            AddDoubles(j, addFung, r->GetFung(), r->GetFungNumber());
            // Added after the coefficients and with a count of its own. A null list adds nothing,
            // but the coefficients and the other values are still set.
            AddDoubles(j, addConc, r->GetXConc(), r->GetXConcNumber());
        });
}
}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_standardAddition(
    JNIEnv* env, jobject, jdoubleArray ymeas, jdouble cadd, jdoubleArray vadd, jdouble vsmpl, jboolean weighted,
    jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> ymeasC = ReadJavaDoubleArray(env, ymeas);
        const std::vector<double> vaddC = ReadJavaDoubleArray(env, vadd);
        NativeResult<StandardAdditionResult, FreeStandardAdditionResult> r(StandardAddition(
            ymeasC.data(), Count(ymeasC), cadd, vaddC.data(), Count(vaddC), vsmpl, Flag(weighted), flags));
        return JavaCalibrationResult(env, r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_lat(
    JNIEnv* env, jobject, jdoubleArray yblank, jdoubleArray yadd, jdoubleArray vadd, jdouble vsmpl, jdouble vbase,
    jdouble cstd, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> yblankC = ReadJavaDoubleArray(env, yblank);
        const std::vector<double> yaddC = ReadJavaDoubleArray(env, yadd);
        const std::vector<double> vaddC = ReadJavaDoubleArray(env, vadd);
        NativeResult<LATResult, FreeLATResult> r(LAT(yblankC.data(), Count(yblankC), yaddC.data(), Count(yaddC),
                                                     vaddC.data(), Count(vaddC), vsmpl, vbase, cstd, Flag(weighted),
                                                     flags));
        return JavaLatResult(env, r.get());
    });
}

}  // extern "C"
