// The natives of the dilution-titration methods.
#include "dravento_jni_trel_calibration_TrelCalibrationJNI.h"

#include <vector>

#include "bridge/calibration/CalibrationNatives.h"

namespace {
using namespace trel::bridge;
using namespace trel::bridge::calibration;

// Extends the common calibration layout with a second coefficient of determination and a second
// coefficient list for the sample. It has its own Java class, so it cannot go through
// JavaCalibrationResult. r must not be null, as its accessors are read before the frame starts.
jobject JavaDilutionTitrationResult(JNIEnv* env, const DilutionTitrationResult* r) {
    jmethodID setRes = nullptr, setStd = nullptr, setR2 = nullptr, setR2Sample = nullptr, addFung = nullptr,
              addFungSample = nullptr;
    // The ids above are captured by reference and outlive both callbacks, because BuildJavaResult
    // runs them before it returns.
    return BuildJavaResult(
        env, "DilutionTitrationResult", r->HasAborted() == 1, r->GetMessages(), r->GetMessagesNumber(),
        r->GetDebug(), r->GetDebugNumber(),
        [&](JavaObject& j) {
            setRes = j.Method("setRes", "(D)V");
            setStd = j.Method("setStd", kDefinedDoubleSig);
            setR2 = j.Method("setR2", kDefinedDoubleSig);
            setR2Sample = j.Method("setR2Sample", kDefinedDoubleSig);
            addFung = j.Method("addFungValue", "(D)V");
            addFungSample = j.Method("addFungSampleValue", "(D)V");
        },
        [&](JavaObject& j) {
            j.Call(setRes, {JDouble(r->GetRes())});
            SetDefinedDouble(env, j, setStd, r->GetStd());
            SetDefinedDouble(env, j, setR2, r->GetR2());
            SetDefinedDouble(env, j, setR2Sample, r->GetR2Sample());
            AddDoubles(j, addFung, r->GetFung(), r->GetFungNumber());
            // The sample coefficients have their own adder and their own count, so the two lists
            // may differ in length.
            AddDoubles(j, addFungSample, r->GetFungSample(), r->GetFungSampleNumber());
        });
}

// Builds the calibration step's result, which has neither "setRes" nor "setStd": it carries vstd
// with its variance as a DefinedDouble, and the integer lencal. The id lookups and the calls are
// kept in the same order, which makes a forgotten lookup easy to spot; an id left at nullptr must
// not reach Call.
jobject JavaDilutionTitrationCalResult(JNIEnv* env, const DilutionTitrationCalResult* r) {
    jmethodID setVstd = nullptr, setVstdvar = nullptr, setLencal = nullptr, setR2 = nullptr, addFung = nullptr;
    return BuildJavaResult(
        env, "DilutionTitrationCalResult", r->HasAborted() == 1, r->GetMessages(), r->GetMessagesNumber(),
        r->GetDebug(), r->GetDebugNumber(),
        [&](JavaObject& j) {
            setVstd = j.Method("setVstd", "(D)V");
            setVstdvar = j.Method("setVstdvar", kDefinedDoubleSig);
            setLencal = j.Method("setLencal", "(I)V");
            setR2 = j.Method("setR2", kDefinedDoubleSig);
            addFung = j.Method("addFungValue", "(D)V");
        },
        [&](JavaObject& j) {
            j.Call(setVstd, {JDouble(r->GetVstd())});
            SetDefinedDouble(env, j, setVstdvar, r->GetVstdvar());
            j.Call(setLencal, {JInt(r->GetLencal())});
            SetDefinedDouble(env, j, setR2, r->GetR2());
            AddDoubles(j, addFung, r->GetFung(), r->GetFungNumber());
        });
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_dilutionTitration(
    JNIEnv* env, jobject, jdoubleArray qcal, jdoubleArray qsmpl, jdoubleArray vaddcal, jdoubleArray vaddsmpl,
    jdouble startcal, jdouble startsmpl, jdouble eval, jdouble vvmscal, jdouble vvmssmpl, jdouble cstd,
    jshort modelcal, jshort modelsmpl, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, qcal);
        const std::vector<double> b = ReadJavaDoubleArray(env, qsmpl);
        const std::vector<double> c = ReadJavaDoubleArray(env, vaddcal);
        const std::vector<double> d = ReadJavaDoubleArray(env, vaddsmpl);
        NativeResult<DilutionTitrationResult, FreeDilutionTitrationResult> r(DilutionTitration(
            a.data(), Count(a), b.data(), Count(b), c.data(), Count(c), d.data(), Count(d), startcal, startsmpl,
            eval, vvmscal, vvmssmpl, cstd, modelcal, modelsmpl, Flag(weighted), flags));
        return JavaDilutionTitrationResult(env, r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_dilutionTitrationCal(
    JNIEnv* env, jobject, jdoubleArray q, jdoubleArray vadd, jdouble start, jdouble eval, jdouble cstd, jdouble vvms,
    jshort model, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, q);
        const std::vector<double> b = ReadJavaDoubleArray(env, vadd);
        NativeResult<DilutionTitrationCalResult, FreeDilutionTitrationCalResult> r(DilutionTitrationCal(
            a.data(), Count(a), b.data(), Count(b), start, eval, cstd, vvms, model, Flag(weighted), flags));
        return JavaDilutionTitrationCalResult(env, r.get());
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_calibration_TrelCalibrationJNI_dilutionTitrationSmpl(
    JNIEnv* env, jobject, jdoubleArray q, jdoubleArray vadd, jdouble vvms, jdouble start, jdouble eval, jdouble vstd,
    jobject vstdvar, jdouble cstd, jint lencal, jshort model, jboolean weighted, jint flags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> a = ReadJavaDoubleArray(env, q);
        const std::vector<double> b = ReadJavaDoubleArray(env, vadd);
        const DefinedDouble variance = ReadJavaDefinedDouble(env, vstdvar);  // null: undefined
        NativeResult<DilutionTitrationSmplResult, FreeDilutionTitrationSmplResult> r(
            DilutionTitrationSmpl(a.data(), Count(a), b.data(), Count(b), vvms, start, eval, vstd, &variance, cstd,
                                  lencal, model, Flag(weighted), flags));
        return JavaCalibrationResult(env, r.get());
    });
}

}  // extern "C"
