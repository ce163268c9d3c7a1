// Building the Java calibration results from the native ones, shared by the
// natives of every method family. Each builder creates the Java object, calls
// "setAborted", then (only when the result is not aborted) the value setters
// in their order, then one "addMessage" per message and one
// "addDebugMessage" per debug line. Every setter is looked up before the
// first call, so a host class without one stops the native before anything
// is set.
#pragma once
#include <jni.h>

#include <functional>

#include "bridge/shared/JniSupport.h"
#include "calibration/TrelCalibration.h"

namespace trel::bridge::calibration {

constexpr const char* kPackage = "dravento/jni/trel/calibration/";
constexpr const char* kDefinedDoubleSig = "(Ldravento/jni/trel/calibration/DefinedDouble;)V";

// The native result, released with its own Free...Result when the native
// returns, however it returns. No result (the export could not allocate one)
// is an allocation failure.
template <class R, void (*Free)(R**)>
class NativeResult {
public:
    explicit NativeResult(R* r) : r_(AllocatedResult(r)) {}
    ~NativeResult() { Free(&r_); }
    NativeResult(const NativeResult&) = delete;
    NativeResult& operator=(const NativeResult&) = delete;
    R* operator->() const { return r_; }
    R* get() const { return r_; }

private:
    R* r_;
};

// The common frame: create, setAborted, values (not aborted only), messages,
// debug lines. lookups runs before setAborted, values after it.
jobject BuildJavaResult(JNIEnv* env, const char* className, bool aborted, const MessageText* messages,
                        int messagesNumber, char16_t* const* debug, int debugNumber,
                        const std::function<void(JavaObject&)>& lookups,
                        const std::function<void(JavaObject&)>& values);

// Setter helpers for a Java result object.
void AddDoubles(const JavaObject& result, jmethodID adder, const double* values, int count);
void SetDefinedDouble(JNIEnv* env, const JavaObject& result, jmethodID setter, const DefinedDouble* value);
void SetCovariance(const JavaObject& result, jmethodID initCov, jmethodID setCovValue, double* const* cov, int rows,
                   int columns);

// The three result layouts shared by several methods. "CalibrationResult"
// serves Result and the dilution titration's sample step, which have the same
// accessors.
template <class R>
jobject JavaCalibrationResult(JNIEnv* env, const R* r) {
    jmethodID setRes = nullptr, setStd = nullptr, setR2 = nullptr, addFung = nullptr;
    return BuildJavaResult(
        env, "CalibrationResult", r->HasAborted() == 1, r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(),
        r->GetDebugNumber(),
        [&](JavaObject& j) {
            setRes = j.Method("setRes", "(D)V");
            setStd = j.Method("setStd", kDefinedDoubleSig);
            setR2 = j.Method("setR2", kDefinedDoubleSig);
            addFung = j.Method("addFungValue", "(D)V");
        },
        [&](JavaObject& j) {
            j.Call(setRes, {JDouble(r->GetRes())});
            SetDefinedDouble(env, j, setStd, r->GetStd());
            SetDefinedDouble(env, j, setR2, r->GetR2());
            AddDoubles(j, addFung, r->GetFung(), r->GetFungNumber());
        });
}
jobject JavaSmplResult(JNIEnv* env, const char* className, const SmplResult* r);
// extra, when given, runs after "setR2" and before the coefficients (the
// response curve's "setNormcal" and "setLencal").
jobject JavaCalResult(JNIEnv* env, const char* className, const CalResult* r,
                      const std::function<void(JavaObject&)>& extraLookups = {},
                      const std::function<void(JavaObject&)>& extra = {});

inline int Flag(jboolean b) { return b == JNI_TRUE ? 1 : 0; }
inline int Count(const std::vector<double>& v) { return static_cast<int>(v.size()); }

}  // namespace trel::bridge::calibration
