/*
 * Converts between the Java evaluation objects and the engine's plain structs. On the way in,
 * SubstanceRecords copies each Java Substance into a TSubstance and keeps the texts and pointer
 * tables the records refer to, so it has to outlive their use. On the way out, the NewJava
 * functions create a Java object, set its fields one by one and return it as a LocalRef. Positions
 * in a TResult are shifted down by 1 for Java, while baseline and voltage values go out unchanged.
 */
#include "bridge/evaluation/EvaluationObjects.h"

namespace trel::bridge::evaluation {

namespace {

// The methods the bridge reads of a Substance and of a ManualBase.
struct SubstanceMethods {
    // The constructor below fills this struct by position and every member has the same type.
    // Swapping getMinPeakWidth and getMaxPeakWidth in one place only would compile and put the
    // maximum into WMin.
    jmethodID getName, getExpectedPeakVoltage, getPeakVoltageTolerance, getMinPeakWidth, getMaxPeakWidth,
        getMinPeakHeight, getBaseLineType, isForceSingleBaseLine, getFusedIons, getManualBase;
};
struct ManualBaseMethods {
    // Pairs of a flag and its value, also filled by position.
    jmethodID isStartSet, getStart, isEndSet, getEnd, isSlope1Set, getSlope1, isSlope2Set, getSlope2;
};

// The Point class and its setters, looked up once per list of points.
struct PointClass {
    // Members are initialised in the order of their declaration, so cls has to stay declared
    // before setX and setY, which are looked up through it.
    explicit PointClass(JNIEnv* env)
        : cls(env, "dravento/jni/trel/evaluation/Point"), setX(cls.Method("setX", "(D)V")),
          setY(cls.Method("setY", "(D)V")) {}
    JavaClass cls;
    jmethodID setX, setY;
};

// Adds the points through adder, each a new Java Point released in the loop.
void AddPoints(JNIEnv* env, const JavaObject& owner, jmethodID adder, const TPoint* points, int count) {
    // Returns before the Point class is looked up, so an empty list costs no JNI call.
    if (points == nullptr || count < 1) return;
    const PointClass point(env);
    for (int k = 0; k < count; ++k) {
        // Created inside the loop so that the number of live local references does not grow with
        // the number of points.
        JavaObject p(env, point.cls);
        p.Call(point.setX, {JDouble(points[k].x)});
        p.Call(point.setY, {JDouble(points[k].y)});
        // The points arrive in array order, each with both coordinates already set.
        owner.Call(adder, {JObject(p.get())});
    }
}

}  // namespace

// Works in two passes. The first copies every value and text out of Java, the second stores
// pointers to those texts in the records. A null array leaves the object without records, and a
// null element leaves its record at the defaults but keeps its place, so record i belongs to Java
// element i.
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
    // Looked up even if no substance has a manual base, so a class that lacks a method stops the
    // call before any substance is read.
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
    // All four vectors get their final size first, so they share the index i and the reference r
    // below is not invalidated by growth.
    records_.resize(n);  // every field 0 or null, baseLineType 1
    names_.resize(n);
    fusedNames_.resize(n);
    fusedTables_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        TSubstance& r = records_[i];
        LocalRef<jobject> element(env, env->GetObjectArrayElement(substances, static_cast<jsize>(i)));
        // Most JNI calls are not allowed while an exception is pending, so it is checked before
        // the element is used.
        StopOnPendingException(env);
        if (element.get() != nullptr) {
            const jobject e = element.get();
            {
                // The inner block drops the reference to the name before the other getters run.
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

            // A null array is treated like an empty one: no names are stored.
            LocalRef<jobject> fused = CallObject(env, e, s.getFusedIons);
            if (fused.get() != nullptr) {
                const auto ions = static_cast<jobjectArray>(fused.get());
                const jsize k = env->GetArrayLength(ions);
                for (jsize j = 0; j < k; ++j) {
                    // Released on each pass, so a long ion list does not pile up local references.
                    LocalRef<jobject> ion(env, env->GetObjectArrayElement(ions, j));
                    StopOnPendingException(env);
                    fusedNames_[i].push_back(ReadJavaChars(env, static_cast<jstring>(ion.get())));
                }
            }

            LocalRef<jobject> manual = CallObject(env, e, s.getManualBase);
            if (manual.get() != nullptr) {
                const jobject b = manual.get();
                // The value is read only when its flag is set. This keeps a real 0 apart from no
                // value: a start set to 0.0 gives manualStart 0.0 with startSet 1, an unset one
                // gives 0.0 with startSet 0. The other three pairs work the same way.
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
        // Pointers could not be taken in the first loop: adding another ion may reallocate the
        // vector and move its strings, and a short string keeps its characters inside the object
        // itself. Null elements pass through here too.
        records_[i].name = names_[i].data();
        for (std::u16string& ion : fusedNames_[i]) fusedTables_[i].push_back(ion.data());
        // The table is complete before its address is taken. Two ions give fusedIonCount 2;
        // without ions the pointer stays null and the count 0.
        if (!fusedTables_[i].empty()) {
            records_[i].fusedIons = fusedTables_[i].data();
            records_[i].fusedIonCount = static_cast<int>(fusedTables_[i].size());
        }
    }
}

// ---- Results out --------------------------------------------------------------

LocalRef<jobject> NewJavaBaseLine(JNIEnv* env, const TBaseLine& b) {
    JavaObject line(env, "dravento/jni/trel/evaluation/BaseLine");
    line.Call("setStartX", "(D)V", {JDouble(b.startX)});
    line.Call("setEndX", "(D)V", {JDouble(b.endX)});
    // Looked up once and reused for each point.
    const jmethodID add = line.Method("addFunctionPoint", "(Ldravento/jni/trel/evaluation/Point;)V");
    AddPoints(env, line, add, b.functionPoints, b.functionPointCount);
    return LocalRef<jobject>(env, line.release());
}

// Builds the Java Result from one native result. Each position on the x axis goes out less 1, so
// the native position 1 becomes 0 in Java, and a native 0 arrives as -1. Heights, areas, modes and
// types are passed unchanged.
LocalRef<jobject> NewJavaResult(JNIEnv* env, const TResult& t) {
    JavaObject r(env, "dravento/jni/trel/evaluation/Result");
    {
        LocalRef<jstring> name = NewJavaString(env, t.substanceName);  // null: empty
        r.Call("setSubstanceName", "(Ljava/lang/String;)V", {JObject(name.get())});
    }
    // For example, a native 57 is set as 56.
    r.Call("setInflexionXFrontCoarse", "(I)V", {JInt(t.inflexionXFrontCoarse - 1)});
    r.Call("setInflexionXRearCoarse", "(I)V", {JInt(t.inflexionXRearCoarse - 1)});
    // The fine positions lose a whole 1 and keep their fraction: 12.25 becomes 11.25.
    r.Call("setInflexionXFrontFine", "(D)V", {JDouble(t.inflexionXFrontFine - 1.0)});
    r.Call("setInflexionXRearFine", "(D)V", {JDouble(t.inflexionXRearFine - 1.0)});
    r.Call("setInflexionYFrontFine", "(D)V", {JDouble(t.inflexionYFrontFine)});
    r.Call("setInflexionYRearFine", "(D)V", {JDouble(t.inflexionYRearFine)});
    r.Call("setPeakXCoarse", "(I)V", {JInt(t.peakXCoarse - 1)});
    r.Call("setPeakYCoarse", "(D)V", {JDouble(t.peakYCoarse)});
    // A mode, not a position, so nothing is subtracted.
    r.Call("setLimitModeFront", "(I)V", {JInt(t.limitModeFront)});
    r.Call("setLimitModeRear", "(I)V", {JInt(t.limitModeRear)});
    r.Call("setLimitXFrontCoarse", "(D)V", {JDouble(t.limitXFrontCoarse - 1.0)});
    r.Call("setLimitXRearCoarse", "(D)V", {JDouble(t.limitXRearCoarse - 1.0)});
    r.Call("setLimitYFrontCoarse", "(D)V", {JDouble(t.limitYFrontCoarse)});
    r.Call("setLimitYRearCoarse", "(D)V", {JDouble(t.limitYRearCoarse)});
    {
        // The baseline is built completely, points included, before it is attached; the block then
        // drops the local reference.
        LocalRef<jobject> line = NewJavaBaseLine(env, t.baseLine);
        r.Call("setBaseLine", "(Ldravento/jni/trel/evaluation/BaseLine;)V", {JObject(line.get())});
    }
    r.Call("setBaseLineType", "(I)V", {JInt(t.baseLineType)});
    // Shifted like the other positions, while the matching maxPeakY is not.
    r.Call("setMaxPeakX", "(D)V", {JDouble(t.maxPeakX - 1.0)});
    r.Call("setMaxPeakY", "(D)V", {JDouble(t.maxPeakY)});
    r.Call("setPeakHeight", "(D)V", {JDouble(t.peakHeight)});
    r.Call("setPeakArea", "(D)V", {JDouble(t.peakArea)});
    r.Call("setDiffFirstDeriv", "(D)V", {JDouble(t.diffFirstDeriv)});
    return LocalRef<jobject>(env, r.release());
}

// Builds the Java Output, which gives the peak and the ends of its base as voltages. No value is
// shifted here.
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
    // The points are added to the Output itself; there is no BaseLine object in between as there
    // is in a Result.
    const jmethodID add = out.Method("addBaseLineFunctionPoint", "(Ldravento/jni/trel/evaluation/Point;)V");
    AddPoints(env, out, add, o.baseLineFunctionPoints, o.baseLineFunctionPointCount);
    // Hands the reference from the building wrapper to the returned one, so that it has a single
    // owner.
    return LocalRef<jobject>(env, out.release());
}

}  // namespace trel::bridge::evaluation
