// The natives of dravento.jni.trel.evaluation.TrelEvaluationJNI: versions,
// the message catalogue, doEval and doSmooth over libTrelEvaluation.
//
// Positions: the library counts points from 1, Java from 0. Spike positions
// and the index-valued fields of a peak result reach Java minus 1; the base
// line of a peak result keeps its one-based x values.
#include "dravento_jni_trel_evaluation_TrelEvaluationJNI.h"

#include <new>
#include <string>
#include <vector>

#include "bridge/evaluation/EvaluationObjects.h"
#include "bridge/shared/JniSupport.h"
#include "evaluation/api/TrelEvaluation.h"

namespace {

using namespace trel::bridge;
using namespace trel::bridge::evaluation;

// FindClass takes the slashed path; kAddMessage repeats the same class as a descriptor, L...;. The
// two must stay in step, because AddMessages builds its objects from kMessageText but looks up the
// adder by kAddMessage.
constexpr const char* kVersionInfo = "dravento/jni/trel/evaluation/VersionInfo";
constexpr const char* kMessageText = "dravento/jni/trel/evaluation/MessageText";
constexpr const char* kAddMessage = "(Ldravento/jni/trel/evaluation/MessageText;)V";

// The adder is looked up even when there are no spikes, so a result class without addSpike stops
// every call, not just those that find spikes. Library positions 1 and 17 arrive in Java as 0 and
// 16.
void AddSpikes(const JavaObject& result, const int* spikes, int count) {
    const jmethodID add = result.Method("addSpike", "(I)V");
    for (int i = 0; spikes != nullptr && i < count; ++i) result.Call(add, {JInt(spikes[i] - 1)});
}

// The caller picks the adder, which must be a void method taking one double. Values are passed in
// array order and unshifted; a null array adds nothing, whatever the count says.
void AddValues(const JavaObject& result, const char* adder, const double* values, int count) {
    const jmethodID add = result.Method(adder, "(D)V");
    for (int i = 0; values != nullptr && i < count; ++i) result.Call(add, {JDouble(values[i])});
}

struct EvalResultRelease {
    DoEvalResult* r = nullptr;
    ~EvalResultRelease() { FreeDoEvalResult(&r); }
};
// doSmooth leaves by return or by exception, and in both cases this destructor frees the library's
// result during the unwinding, before Guarded hands back its value.
struct SmoothResultRelease {
    DoSmoothResult* r = nullptr;
    ~SmoothResultRelease() { FreeDoSmoothResult(&r); }
};

}  // namespace

extern "C" {

// The exception guard sits inside the shared natives, so this entry and the next two need no catch
// of their own.
JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_getTrelEvaluationAdapterDllVersion(
    JNIEnv* env, jobject) {
    return AdapterVersionNative(env, kVersionInfo);
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_getTrelEvaluationDllVersion(
    JNIEnv* env, jobject) {
    return CommonVersionNative(env, kVersionInfo);
}

// False has two meanings for the caller: the library refused the path, or reading it stopped, in
// which case a Java exception is pending as well.
JNIEXPORT jboolean JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_initMessages(JNIEnv* env, jobject,
                                                                                            jstring path) {
    return InitMessagesNative(env, path);
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_doEval(
    JNIEnv* env, jobject, jshort technique, jdoubleArray y, jdouble ustart, jdouble uend, jobjectArray substances,
    jdoubleArray second, jint preSmoothLevel, jint options, jint traceFlags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> secondCopy = ReadJavaDoubleArray(env, second);
        const std::vector<double> yCopy = ReadJavaDoubleArray(env, y);
        SubstanceRecords records(env, substances);
        JavaObject result(env, "dravento/jni/trel/evaluation/DoEvalResult");
        const jmethodID setAborted = result.Method("setAborted", "(Z)V");
        bool aborted = false;
        // Released after the block whatever happens inside it.
        EvalResultRelease native;
        try {
            native.r = AllocatedResult(DoEval(technique, yCopy.data(), static_cast<int>(yCopy.size()), ustart,
                                              uend, records.Data(), records.Count(), secondCopy.data(),
                                              static_cast<int>(secondCopy.size()), preSmoothLevel, options,
                                              traceFlags));
            DoEvalResult* r = native.r;
            aborted = r->HasAborted() != 0;
            TResult* results = r->GetResults();
            const int resultsNumber = r->GetResultsNumber();
            TOutput* outputs = r->GetOutputs();
            const int outputsNumber = r->GetOutputsNumber();
            const jmethodID addResult = result.Method("addResult", "(Ldravento/jni/trel/evaluation/Result;)V");
            for (int i = 0; results != nullptr && i < resultsNumber; ++i) {
                LocalRef<jobject> javaResult = NewJavaResult(env, results[i]);
                result.Call(addResult, {JObject(javaResult.get())});
            }
            const jmethodID addOutput = result.Method("addOutput", "(Ldravento/jni/trel/evaluation/Output;)V");
            for (int i = 0; outputs != nullptr && i < outputsNumber; ++i) {
                LocalRef<jobject> javaOutput = NewJavaOutput(env, outputs[i]);
                result.Call(addOutput, {JObject(javaOutput.get())});
            }
            AddValues(result, "addSmoothedDataValue", r->GetSmoothedData(), r->GetSmoothedDataNumber());
            AddSpikes(result, r->GetSpikes(), r->GetSpikesNumber());
            AddMessages(env, result, kMessageText, kAddMessage, r->GetMessages(), r->GetMessagesNumber());
            AddDebugLines(env, result, r->GetDebug(), r->GetDebugNumber());
        } catch (const JavaStop&) {
            // A pending Java exception allows no further call on the object;
            // the Java caller receives that exception instead of the result.
            throw;
        } catch (const std::bad_alloc&) {
            throw;  // OutOfMemoryError instead of a result
        } catch (...) {
            aborted = true;
        }
        FreeDoEvalResult(&native.r);
        result.Call(setAborted, {JBool(aborted)});  // always the last call on the object
        return result.release();
    });
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_doSmooth(
    JNIEnv* env, jobject, jshort technique, jdoubleArray y, jdouble ustep, jdoubleArray second, jint preSmoothLevel,
    jint traceFlags) {
    return Guarded(env, [&]() -> jobject {
        const std::vector<double> secondCopy = ReadJavaDoubleArray(env, second);
        const std::vector<double> yCopy = ReadJavaDoubleArray(env, y);
        SmoothResultRelease native;
        native.r = AllocatedResult(DoSmooth(technique, yCopy.data(), static_cast<int>(yCopy.size()), ustep,
                                            secondCopy.data(), static_cast<int>(secondCopy.size()), preSmoothLevel,
                                            traceFlags));
        JavaObject result(env, "dravento/jni/trel/evaluation/DoSmoothResult");
        const jmethodID setAborted = result.Method("setAborted", "(Z)V");
        DoSmoothResult* r = native.r;
        AddValues(result, "addDespikedSmoothedDataValue", r->GetDespikedSmoothedData(),
                  r->GetDespikedSmoothedDataNumber());
        AddSpikes(result, r->GetSpikes(), r->GetSpikesNumber());
        AddMessages(env, result, kMessageText, kAddMessage, r->GetMessages(), r->GetMessagesNumber());
        AddDebugLines(env, result, r->GetDebug(), r->GetDebugNumber());
        result.Call(setAborted, {JBool(r->HasAborted() != 0)});
        return result.release();
    });
}

}  // extern "C"
