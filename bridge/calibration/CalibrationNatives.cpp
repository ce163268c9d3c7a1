/*
 * Turns native calibration results into Java objects through one common frame. BuildJavaResult
 * creates the object and runs two callbacks: the first looks up the setters, the second calls
 * them, and only for a result that has not aborted. The layout builders keep the method ids in
 * local variables that both callbacks capture by reference, so the lookups have to run first.
 * Messages and debug lines are added last, for aborted results too.
 */
#include "bridge/calibration/CalibrationNatives.h"

#include <string>

namespace trel::bridge::calibration {

namespace {
// Gives the slash-separated name that JNI class lookup expects: "LatResult" becomes
// "dravento/jni/trel/calibration/LatResult".
std::string ClassPath(const char* className) { return std::string(kPackage) + className; }
constexpr const char* kAddMessageSig = "(Ldravento/jni/trel/calibration/MessageText;)V";
}  // namespace

jobject BuildJavaResult(JNIEnv* env, const char* className, bool aborted, const MessageText* messages,
                        int messagesNumber, char16_t* const* debug, int debugNumber,
                        const std::function<void(JavaObject&)>& lookups,
                        const std::function<void(JavaObject&)>& values) {
    JavaObject result(env, ClassPath(className).c_str());
    const jmethodID setAborted = result.Method("setAborted", "(Z)V");
    // Runs for an aborted result as well, so a missing setter shows up even when no value would be
    // set.
    lookups(result);
    result.Call(setAborted, {JBool(aborted)});
    if (!aborted) values(result);
    AddMessages(env, result, "dravento/jni/trel/calibration/MessageText", kAddMessageSig, messages, messagesNumber);
    AddDebugLines(env, result, debug, debugNumber);
    return result.release();
}

void AddDoubles(const JavaObject& result, jmethodID adder, const double* values, int count) {
    // A null array or a count of 0 or less adds nothing.
    for (int i = 0; values != nullptr && i < count; ++i) result.Call(adder, {JDouble(values[i])});
}

void SetDefinedDouble(JNIEnv* env, const JavaObject& result, jmethodID setter, const DefinedDouble* value) {
    LocalRef<jobject> d = NewJavaDefinedDouble(env, value);
    result.Call(setter, {JObject(d.get())});
}

void SetCovariance(const JavaObject& result, jmethodID initCov, jmethodID setCovValue, double* const* cov, int rows,
                   int columns) {
    // A null matrix or a negative size becomes 0 by 0, and initCov is still called. A 2 by 2
    // matrix gives initCov(2, 2), then setCovValue for (0,0), (0,1), (1,0) and (1,1).
    if (cov == nullptr || rows < 0 || columns < 0) rows = columns = 0;
    result.Call(initCov, {JInt(rows), JInt(columns)});
    for (int i = 0; i < rows; ++i) {
        // A null row is skipped, so its cells keep what initCov left there.
        if (cov[i] == nullptr) continue;
        for (int j = 0; j < columns; ++j) result.Call(setCovValue, {JInt(i), JInt(j), JDouble(cov[i][j])});
    }
}

// Reads r at once, so it must not be null; the natives check that before calling. Only a
// HasAborted() of exactly 1 counts as aborted.
jobject JavaSmplResult(JNIEnv* env, const char* className, const SmplResult* r) {
    jmethodID setRes = nullptr, setStd = nullptr;
    return BuildJavaResult(
        env, className, r->HasAborted() == 1, r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(),
        r->GetDebugNumber(),
        [&](JavaObject& j) {
            setRes = j.Method("setRes", "(D)V");
            setStd = j.Method("setStd", kDefinedDoubleSig);
        },
        [&](JavaObject& j) {
            j.Call(setRes, {JDouble(r->GetRes())});
            SetDefinedDouble(env, j, setStd, r->GetStd());
        });
}

jobject JavaCalResult(JNIEnv* env, const char* className, const CalResult* r,
                      const std::function<void(JavaObject&)>& extraLookups,
                      const std::function<void(JavaObject&)>& extra) {
    jmethodID addFit = nullptr, setVarc = nullptr, initCov = nullptr, setCovValue = nullptr, setR2 = nullptr,
              addFung = nullptr;
    return BuildJavaResult(
        env, className, r->HasAborted() == 1, r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(),
        r->GetDebugNumber(),
        [&](JavaObject& j) {
            addFit = j.Method("addFitValue", "(D)V");
            setVarc = j.Method("setVarc", "(D)V");
            initCov = j.Method("initCov", "(II)V");
            setCovValue = j.Method("setCovValue", "(IID)V");
            setR2 = j.Method("setR2", kDefinedDoubleSig);
            // Tested first because calling an empty std::function throws std::bad_function_call.
            if (extraLookups) extraLookups(j);
            addFung = j.Method("addFungValue", "(D)V");
        },
        [&](JavaObject& j) {
            AddDoubles(j, addFit, r->GetFit(), r->GetFitNumber());
            j.Call(setVarc, {JDouble(r->GetVarc())});
            SetCovariance(j, initCov, setCovValue, r->GetCov(), r->GetCovRows(), r->GetCovColumns());
            SetDefinedDouble(env, j, setR2, r->GetR2());
            if (extra) extra(j);
            AddDoubles(j, addFung, r->GetFung(), r->GetFungNumber());
        });
}

}  // namespace trel::bridge::calibration
