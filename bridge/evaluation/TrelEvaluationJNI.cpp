// The natives of dravento.jni.trel.evaluation.TrelEvaluationJNI: versions,
// the message catalogue, doEval and doSmooth over libTrelEvaluation.
//
// Positions: the library counts points from 1, Java from 0. Spike positions
// and the index-valued fields of a peak result reach Java minus 1; the base
// line of a peak result keeps its one-based x values.
#include "dravento_jni_trel_evaluation_TrelEvaluationJNI.h"

#include <string>
#include <vector>

#include "bridge/shared/JniSupport.h"
#include "evaluation/api/TrelEvaluation.h"

namespace {

using namespace trel::bridge;

constexpr const char* kVersionInfo = "dravento/jni/trel/evaluation/VersionInfo";
constexpr const char* kMessageText = "dravento/jni/trel/evaluation/MessageText";
constexpr const char* kAddMessage = "(Ldravento/jni/trel/evaluation/MessageText;)V";

// ---- Substances in ------------------------------------------------------------

// The substance records handed to DoEval, with the texts they point to.
class SubstanceRecords {
public:
    SubstanceRecords(JNIEnv* env, jobjectArray substances);
    TSubstance* Data() { return records_.empty() ? nullptr : records_.data(); }
    int Count() const { return static_cast<int>(records_.size()); }

private:
    std::vector<TSubstance> records_;
    std::vector<std::u16string> names_;
    std::vector<std::vector<std::u16string>> fusedNames_;
    std::vector<std::vector<char16_t*>> fusedTables_;
};

// The methods the bridge reads of a Substance and of a ManualBase.
struct SubstanceMethods {
    jmethodID getName, getExpectedPeakVoltage, getPeakVoltageTolerance, getMinPeakWidth, getMaxPeakWidth,
        getMinPeakHeight, getBaseLineType, isForceSingleBaseLine, getFusedIons, getManualBase;
};
struct ManualBaseMethods {
    jmethodID isStartSet, getStart, isEndSet, getEnd, isSlope1Set, getSlope1, isSlope2Set, getSlope2;
};

SubstanceRecords::SubstanceRecords(JNIEnv* env, jobjectArray substances) {
    if (substances == nullptr) return;
    LocalRef<jclass> cls = FindClassOrStop(env, "dravento/jni/trel/evaluation/Substance");
    const SubstanceMethods s{
        MethodOrStop(env, cls.get(), "getName", "()Ljava/lang/String;"),
        MethodOrStop(env, cls.get(), "getExpectedPeakVoltage", "()D"),
        MethodOrStop(env, cls.get(), "getPeakVoltageTolerance", "()D"),
        MethodOrStop(env, cls.get(), "getMinPeakWidth", "()D"),
        MethodOrStop(env, cls.get(), "getMaxPeakWidth", "()D"),
        MethodOrStop(env, cls.get(), "getMinPeakHeight", "()D"),
        MethodOrStop(env, cls.get(), "getBaseLineType", "()I"),
        MethodOrStop(env, cls.get(), "isForceSingleBaseLine", "()Z"),
        MethodOrStop(env, cls.get(), "getFusedIons", "()[Ljava/lang/String;"),
        MethodOrStop(env, cls.get(), "getManualBase", "()Ldravento/jni/trel/evaluation/ManualBase;")};
    LocalRef<jclass> manualClass = FindClassOrStop(env, "dravento/jni/trel/evaluation/ManualBase");
    const ManualBaseMethods m{MethodOrStop(env, manualClass.get(), "isStartSet", "()Z"),
                              MethodOrStop(env, manualClass.get(), "getStart", "()D"),
                              MethodOrStop(env, manualClass.get(), "isEndSet", "()Z"),
                              MethodOrStop(env, manualClass.get(), "getEnd", "()D"),
                              MethodOrStop(env, manualClass.get(), "isSlope1Set", "()Z"),
                              MethodOrStop(env, manualClass.get(), "getSlope1", "()D"),
                              MethodOrStop(env, manualClass.get(), "isSlope2Set", "()Z"),
                              MethodOrStop(env, manualClass.get(), "getSlope2", "()D")};

    const jsize count = env->GetArrayLength(substances);
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0u;
    records_.resize(n);  // every field 0 or null, baseLineType 1
    names_.resize(n);
    fusedNames_.resize(n);
    fusedTables_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        TSubstance& r = records_[i];
        LocalRef<jobject> element(env, env->GetObjectArrayElement(substances, static_cast<jsize>(i)));
        StopOnPendingException(env);
        if (element.get() != nullptr) {
            const jobject e = element.get();
            {
                LocalRef<jobject> name = CallObject(env, e, s.getName);
                names_[i] = ReadJavaChars(env, static_cast<jstring>(name.get()));
            }
            r.Umid = CallDouble(env, e, s.getExpectedPeakVoltage);
            r.Tol = CallDouble(env, e, s.getPeakVoltageTolerance);
            r.WMin = CallDouble(env, e, s.getMinPeakWidth);
            r.WMax = CallDouble(env, e, s.getMaxPeakWidth);
            r.Ithr = CallDouble(env, e, s.getMinPeakHeight);
            r.baseLineType = CallInt(env, e, s.getBaseLineType);
            r.singleBase = CallBoolean(env, e, s.isForceSingleBaseLine) ? 1 : 0;

            LocalRef<jobject> fused = CallObject(env, e, s.getFusedIons);
            if (fused.get() != nullptr) {
                const auto ions = static_cast<jobjectArray>(fused.get());
                const jsize k = env->GetArrayLength(ions);
                for (jsize j = 0; j < k; ++j) {
                    LocalRef<jobject> ion(env, env->GetObjectArrayElement(ions, j));
                    StopOnPendingException(env);
                    fusedNames_[i].push_back(ReadJavaChars(env, static_cast<jstring>(ion.get())));
                }
            }

            LocalRef<jobject> manual = CallObject(env, e, s.getManualBase);
            if (manual.get() != nullptr) {
                const jobject b = manual.get();
                if (CallBoolean(env, b, m.isStartSet)) {
                    r.manualStart = CallDouble(env, b, m.getStart);
                    r.startSet = 1;
                }
                if (CallBoolean(env, b, m.isEndSet)) {
                    r.manualEnd = CallDouble(env, b, m.getEnd);
                    r.endSet = 1;
                }
                if (CallBoolean(env, b, m.isSlope1Set)) {
                    r.slope1 = CallDouble(env, b, m.getSlope1);
                    r.slope1Set = 1;
                }
                if (CallBoolean(env, b, m.isSlope2Set)) {
                    r.slope2 = CallDouble(env, b, m.getSlope2);
                    r.slope2Set = 1;
                }
            }
        }
    }
    // The texts are complete now; point the records at them.
    for (std::size_t i = 0; i < n; ++i) {
        records_[i].name = names_[i].data();
        for (std::u16string& ion : fusedNames_[i]) fusedTables_[i].push_back(ion.data());
        if (!fusedTables_[i].empty()) {
            records_[i].fusedIons = fusedTables_[i].data();
            records_[i].fusedIonCount = static_cast<int>(fusedTables_[i].size());
        }
    }
}

// ---- Results out --------------------------------------------------------------

LocalRef<jobject> NewJavaPoint(JNIEnv* env, jmethodID& setX, jmethodID& setY, const TPoint& p) {
    JavaObject point(env, "dravento/jni/trel/evaluation/Point");
    if (setX == nullptr) {
        setX = point.Method("setX", "(D)V");
        setY = point.Method("setY", "(D)V");
    }
    point.Call(setX, {JDouble(p.x)});
    point.Call(setY, {JDouble(p.y)});
    return LocalRef<jobject>(env, point.release());
}

LocalRef<jobject> NewJavaBaseLine(JNIEnv* env, const TBaseLine& b) {
    JavaObject line(env, "dravento/jni/trel/evaluation/BaseLine");
    line.Call("setStartX", "(D)V", {JDouble(b.startX)});
    line.Call("setEndX", "(D)V", {JDouble(b.endX)});
    const jmethodID add = line.Method("addFunctionPoint", "(Ldravento/jni/trel/evaluation/Point;)V");
    jmethodID setX = nullptr, setY = nullptr;
    for (int k = 0; b.functionPoints != nullptr && k < b.functionPointCount; ++k) {
        LocalRef<jobject> point = NewJavaPoint(env, setX, setY, b.functionPoints[k]);
        line.Call(add, {JObject(point.get())});
    }
    return LocalRef<jobject>(env, line.release());
}

LocalRef<jobject> NewJavaResult(JNIEnv* env, const TResult& t) {
    JavaObject r(env, "dravento/jni/trel/evaluation/Result");
    {
        LocalRef<jstring> name = NewJavaString(env, t.substanceName);  // null: empty
        r.Call("setSubstanceName", "(Ljava/lang/String;)V", {JObject(name.get())});
    }
    r.Call("setInflexionXFrontCoarse", "(I)V", {JInt(t.inflexionXFrontCoarse - 1)});
    r.Call("setInflexionXRearCoarse", "(I)V", {JInt(t.inflexionXRearCoarse - 1)});
    r.Call("setInflexionXFrontFine", "(D)V", {JDouble(t.inflexionXFrontFine - 1.0)});
    r.Call("setInflexionXRearFine", "(D)V", {JDouble(t.inflexionXRearFine - 1.0)});
    r.Call("setInflexionYFrontFine", "(D)V", {JDouble(t.inflexionYFrontFine)});
    r.Call("setInflexionYRearFine", "(D)V", {JDouble(t.inflexionYRearFine)});
    r.Call("setPeakXCoarse", "(I)V", {JInt(t.peakXCoarse - 1)});
    r.Call("setPeakYCoarse", "(D)V", {JDouble(t.peakYCoarse)});
    r.Call("setLimitModeFront", "(I)V", {JInt(t.limitModeFront)});
    r.Call("setLimitModeRear", "(I)V", {JInt(t.limitModeRear)});
    r.Call("setLimitXFrontCoarse", "(D)V", {JDouble(t.limitXFrontCoarse - 1.0)});
    r.Call("setLimitXRearCoarse", "(D)V", {JDouble(t.limitXRearCoarse - 1.0)});
    r.Call("setLimitYFrontCoarse", "(D)V", {JDouble(t.limitYFrontCoarse)});
    r.Call("setLimitYRearCoarse", "(D)V", {JDouble(t.limitYRearCoarse)});
    {
        LocalRef<jobject> line = NewJavaBaseLine(env, t.baseLine);
        r.Call("setBaseLine", "(Ldravento/jni/trel/evaluation/BaseLine;)V", {JObject(line.get())});
    }
    r.Call("setBaseLineType", "(I)V", {JInt(t.baseLineType)});
    r.Call("setMaxPeakX", "(D)V", {JDouble(t.maxPeakX - 1.0)});
    r.Call("setMaxPeakY", "(D)V", {JDouble(t.maxPeakY)});
    r.Call("setPeakHeight", "(D)V", {JDouble(t.peakHeight)});
    r.Call("setPeakArea", "(D)V", {JDouble(t.peakArea)});
    r.Call("setDiffFirstDeriv", "(D)V", {JDouble(t.diffFirstDeriv)});
    return LocalRef<jobject>(env, r.release());
}

LocalRef<jobject> NewJavaOutput(JNIEnv* env, const TOutput& o) {
    JavaObject out(env, "dravento/jni/trel/evaluation/Output");
    {
        LocalRef<jstring> name = NewJavaString(env, o.substanceName);  // null: empty
        out.Call("setSubstanceName", "(Ljava/lang/String;)V", {JObject(name.get())});
    }
    out.Call("setBaseStartVoltage", "(D)V", {JDouble(o.baseStartVoltage)});
    out.Call("setPeakVoltage", "(D)V", {JDouble(o.peakVoltage)});
    out.Call("setBaseEndVoltage", "(D)V", {JDouble(o.baseEndVoltage)});
    out.Call("setPeakY", "(D)V", {JDouble(o.peakY)});
    out.Call("setPeakHeight", "(D)V", {JDouble(o.peakHeight)});
    out.Call("setPeakArea", "(D)V", {JDouble(o.peakArea)});
    out.Call("setDiffFirstDeriv", "(D)V", {JDouble(o.diffFirstDeriv)});
    const jmethodID add = out.Method("addBaseLineFunctionPoint", "(Ldravento/jni/trel/evaluation/Point;)V");
    jmethodID setX = nullptr, setY = nullptr;
    for (int k = 0; o.baseLineFunctionPoints != nullptr && k < o.baseLineFunctionPointCount; ++k) {
        LocalRef<jobject> point = NewJavaPoint(env, setX, setY, o.baseLineFunctionPoints[k]);
        out.Call(add, {JObject(point.get())});
    }
    return LocalRef<jobject>(env, out.release());
}

void AddSpikes(const JavaObject& result, const int* spikes, int count) {
    const jmethodID add = result.Method("addSpike", "(I)V");
    for (int i = 0; spikes != nullptr && i < count; ++i) result.Call(add, {JInt(spikes[i] - 1)});
}

void AddValues(const JavaObject& result, const char* adder, const double* values, int count) {
    const jmethodID add = result.Method(adder, "(D)V");
    for (int i = 0; values != nullptr && i < count; ++i) result.Call(add, {JDouble(values[i])});
}

struct EvalResultRelease {
    DoEvalResult* r = nullptr;
    ~EvalResultRelease() { FreeDoEvalResult(&r); }
};
struct SmoothResultRelease {
    DoSmoothResult* r = nullptr;
    ~SmoothResultRelease() { FreeDoSmoothResult(&r); }
};

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_getTrelEvaluationAdapterDllVersion(
    JNIEnv* env, jobject) {
    return AdapterVersionNative(env, kVersionInfo);
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_getTrelEvaluationDllVersion(
    JNIEnv* env, jobject) {
    return CommonVersionNative(env, kVersionInfo);
}

JNIEXPORT jboolean JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_initMessages(JNIEnv* env, jobject,
                                                                                            jstring path) {
    return InitMessagesNative(env, path);
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_doEval(
    JNIEnv* env, jobject, jshort technique, jdoubleArray y, jdouble ustart, jdouble uend, jobjectArray substances,
    jdoubleArray second, jint preSmoothLevel, jint options, jint traceFlags) {
    try {
        const std::vector<double> secondCopy = ReadJavaDoubleArray(env, second);
        const std::vector<double> yCopy = ReadJavaDoubleArray(env, y);
        SubstanceRecords records(env, substances);
        JavaObject result(env, "dravento/jni/trel/evaluation/DoEvalResult");
        const jmethodID setAborted = result.Method("setAborted", "(Z)V");
        bool aborted = false;
        bool javaPending = false;
        // Released after the block whatever happens inside it.
        EvalResultRelease native;
        try {
            native.r = DoEval(technique, yCopy.data(), static_cast<int>(yCopy.size()), ustart, uend, records.Data(),
                              records.Count(), secondCopy.data(), static_cast<int>(secondCopy.size()),
                              preSmoothLevel, options, traceFlags);
            DoEvalResult* r = native.r;
            if (r != nullptr) {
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
            } else {
                aborted = true;
            }
        } catch (const JavaStop&) {
            javaPending = true;
        } catch (...) {
            aborted = true;
        }
        FreeDoEvalResult(&native.r);
        // A pending Java exception allows no further call on the object; the
        // Java caller receives that exception instead of the result.
        if (javaPending) return nullptr;
        result.Call(setAborted, {JBool(aborted)});  // always the last call on the object
        return result.release();
    } catch (...) {
        return nullptr;
    }
}

JNIEXPORT jobject JNICALL Java_dravento_jni_trel_evaluation_TrelEvaluationJNI_doSmooth(
    JNIEnv* env, jobject, jshort technique, jdoubleArray y, jdouble ustep, jdoubleArray second, jint preSmoothLevel,
    jint traceFlags) {
    return Guarded([&]() -> jobject {
        const std::vector<double> secondCopy = ReadJavaDoubleArray(env, second);
        const std::vector<double> yCopy = ReadJavaDoubleArray(env, y);
        SmoothResultRelease native;
        native.r = DoSmooth(technique, yCopy.data(), static_cast<int>(yCopy.size()), ustep, secondCopy.data(),
                            static_cast<int>(secondCopy.size()), preSmoothLevel, traceFlags);
        JavaObject result(env, "dravento/jni/trel/evaluation/DoSmoothResult");
        const jmethodID setAborted = result.Method("setAborted", "(Z)V");
        DoSmoothResult* r = native.r;
        bool aborted = true;
        if (r != nullptr) {
            AddValues(result, "addDespikedSmoothedDataValue", r->GetDespikedSmoothedData(),
                      r->GetDespikedSmoothedDataNumber());
            AddSpikes(result, r->GetSpikes(), r->GetSpikesNumber());
            AddMessages(env, result, kMessageText, kAddMessage, r->GetMessages(), r->GetMessagesNumber());
            AddDebugLines(env, result, r->GetDebug(), r->GetDebugNumber());
            aborted = r->HasAborted() != 0;
        }
        result.Call(setAborted, {JBool(aborted)});
        return result.release();
    });
}

}  // extern "C"
