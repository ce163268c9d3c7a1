package trel.bridge;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/**
 * Every class, constructor and method the bridges look up exists in the
 * fixture classes with exactly the name and JNI descriptor the bridges use,
 * and the natives are declared with the descriptors the bridges implement.
 */
public final class ReflectionTest {
    private static final String C = "dravento.jni.trel.calibration.";
    private static final String E = "dravento.jni.trel.evaluation.";
    private static final String DD = "(Ldravento/jni/trel/calibration/DefinedDouble;)V";
    private static final String CM = "(Ldravento/jni/trel/calibration/MessageText;)V";
    private static final String EM = "(Ldravento/jni/trel/evaluation/MessageText;)V";
    private static final String S = "(Ljava/lang/String;)V";

    /** class, then name/descriptor pairs. */
    private static final String[][] MEMBERS = {
        {C + "VersionInfo", "setMajor", "(I)V", "setMinor", "(I)V", "setBuild", "(I)V", "setBug", "(I)V"},
        {E + "VersionInfo", "setMajor", "(I)V", "setMinor", "(I)V", "setBuild", "(I)V", "setBug", "(I)V"},
        {C + "MessageText", "setType", "(I)V", "setMessage", S},
        {E + "MessageText", "setType", "(I)V", "setMessage", S},
        {C + "DefinedDouble", "setIsDefined", "(Z)V", "setValue", "(D)V", "isDefined", "()Z", "getValue", "()D"},
        {C + "CalibrationResult", "setAborted", "(Z)V", "setRes", "(D)V", "setStd", DD, "setR2", DD,
            "addFungValue", "(D)V", "addMessage", CM, "addDebugMessage", S},
        {C + "CalibrationCurveCalResult", "setAborted", "(Z)V", "addFitValue", "(D)V", "setVarc", "(D)V",
            "initCov", "(II)V", "setCovValue", "(IID)V", "setR2", DD, "addFungValue", "(D)V", "addMessage", CM,
            "addDebugMessage", S},
        {C + "InternalStandardCalResult", "setAborted", "(Z)V", "addFitValue", "(D)V", "setVarc", "(D)V",
            "initCov", "(II)V", "setCovValue", "(IID)V", "setR2", DD, "addFungValue", "(D)V", "addMessage", CM,
            "addDebugMessage", S},
        {C + "ResponseCurveCalResult", "setAborted", "(Z)V", "addFitValue", "(D)V", "setVarc", "(D)V",
            "initCov", "(II)V", "setCovValue", "(IID)V", "setR2", DD, "addFungValue", "(D)V", "addMessage", CM,
            "addDebugMessage", S, "setNormcal", "(D)V", "setLencal", "(I)V"},
        {C + "CalibrationCurveSmplResult", "setAborted", "(Z)V", "setRes", "(D)V", "setStd", DD, "addMessage", CM,
            "addDebugMessage", S},
        {C + "InternalStandardSmplResult", "setAborted", "(Z)V", "setRes", "(D)V", "setStd", DD, "addMessage", CM,
            "addDebugMessage", S},
        {C + "ResponseCurveSmplResult", "setAborted", "(Z)V", "setRes", "(D)V", "setStd", DD, "addMessage", CM,
            "addDebugMessage", S},
        {C + "DilutionTitrationResult", "setAborted", "(Z)V", "setRes", "(D)V", "setStd", DD, "setR2", DD,
            "setR2Sample", DD, "addFungValue", "(D)V", "addFungSampleValue", "(D)V", "addMessage", CM,
            "addDebugMessage", S},
        {C + "DilutionTitrationCalResult", "setAborted", "(Z)V", "setVstd", "(D)V", "setVstdvar", DD,
            "setLencal", "(I)V", "setR2", DD, "addFungValue", "(D)V", "addMessage", CM, "addDebugMessage", S},
        {C + "LatResult", "setAborted", "(Z)V", "setRes", "(D)V", "setStd", DD, "setR2", DD, "addFungValue",
            "(D)V", "addConcValue", "(D)V", "addMessage", CM, "addDebugMessage", S},
        {E + "Substance", "getName", "()Ljava/lang/String;", "getExpectedPeakVoltage", "()D",
            "getPeakVoltageTolerance", "()D", "getMinPeakWidth", "()D", "getMaxPeakWidth", "()D",
            "getMinPeakHeight", "()D", "getBaseLineType", "()I", "isForceSingleBaseLine", "()Z",
            "getFusedIons", "()[Ljava/lang/String;", "getManualBase", "()Ldravento/jni/trel/evaluation/ManualBase;"},
        {E + "ManualBase", "isStartSet", "()Z", "getStart", "()D", "isEndSet", "()Z", "getEnd", "()D",
            "isSlope1Set", "()Z", "getSlope1", "()D", "isSlope2Set", "()Z", "getSlope2", "()D"},
        {E + "DoEvalResult", "addResult", "(Ldravento/jni/trel/evaluation/Result;)V",
            "addOutput", "(Ldravento/jni/trel/evaluation/Output;)V", "addSmoothedDataValue", "(D)V",
            "addSpike", "(I)V", "addMessage", EM, "addDebugMessage", S, "setAborted", "(Z)V"},
        {E + "DoSmoothResult", "addDespikedSmoothedDataValue", "(D)V", "addSpike", "(I)V", "addMessage", EM,
            "addDebugMessage", S, "setAborted", "(Z)V"},
        {E + "Result", "setSubstanceName", S, "setInflexionXFrontCoarse", "(I)V", "setInflexionXRearCoarse", "(I)V",
            "setPeakXCoarse", "(I)V", "setLimitModeFront", "(I)V", "setLimitModeRear", "(I)V",
            "setBaseLineType", "(I)V", "setInflexionXFrontFine", "(D)V", "setInflexionXRearFine", "(D)V",
            "setInflexionYFrontFine", "(D)V", "setInflexionYRearFine", "(D)V", "setPeakYCoarse", "(D)V",
            "setLimitXFrontCoarse", "(D)V", "setLimitXRearCoarse", "(D)V", "setLimitYFrontCoarse", "(D)V",
            "setLimitYRearCoarse", "(D)V", "setMaxPeakX", "(D)V", "setMaxPeakY", "(D)V", "setPeakHeight", "(D)V",
            "setPeakArea", "(D)V", "setDiffFirstDeriv", "(D)V",
            "setBaseLine", "(Ldravento/jni/trel/evaluation/BaseLine;)V"},
        {E + "Output", "setSubstanceName", S, "setBaseStartVoltage", "(D)V", "setPeakVoltage", "(D)V",
            "setBaseEndVoltage", "(D)V", "setPeakY", "(D)V", "setPeakHeight", "(D)V", "setPeakArea", "(D)V",
            "setDiffFirstDeriv", "(D)V", "addBaseLineFunctionPoint", "(Ldravento/jni/trel/evaluation/Point;)V"},
        {E + "BaseLine", "setStartX", "(D)V", "setEndX", "(D)V",
            "addFunctionPoint", "(Ldravento/jni/trel/evaluation/Point;)V"},
        {E + "Point", "setX", "(D)V", "setY", "(D)V"},
    };

    private static final String CV = "()Ldravento/jni/trel/calibration/VersionInfo;";
    private static final String EV = "()Ldravento/jni/trel/evaluation/VersionInfo;";
    private static final String R = "Ldravento/jni/trel/calibration/";

    private static final String[][] NATIVES = {
        {C + "TrelCalibrationJNI", "getTrelCalibrationAdapterDllVersion", CV, "getTrelCalibrationDllVersion", CV,
            "initMessages", "(Ljava/lang/String;)Z", "setTestOutputPath", S, "setConvidenceLevel", "(I)Z",
            "getConvidenceLevel", "()I",
            "calibrationCurve", "([D[D[DSZI)" + R + "CalibrationResult;",
            "calibrationCurveCal", "([D[DSZI)" + R + "CalibrationCurveCalResult;",
            "calibrationCurveSmpl", "([D[DD[[DISZI)" + R + "CalibrationCurveSmplResult;",
            "standardAddition", "([DD[DDZI)" + R + "CalibrationResult;",
            "internalStandard", "([D[D[D[DD[DSZI)" + R + "CalibrationResult;",
            "internalStandardCal", "([D[D[DSZI)" + R + "InternalStandardCalResult;",
            "internalStandardSmpl", "([D[DD[DD[[DISZI)" + R + "InternalStandardSmplResult;",
            "dilutionTitration", "([D[D[D[DDDDDDDSSZI)" + R + "DilutionTitrationResult;",
            "dilutionTitrationCal", "([D[DDDDDSZI)" + R + "DilutionTitrationCalResult;",
            "dilutionTitrationSmpl", "([D[DDDDD" + R + "DefinedDouble;DISZI)" + R + "CalibrationResult;",
            "lat", "([D[D[DDDDZI)" + R + "LatResult;",
            "responseCurve", "([DI[DI[DDSZI)" + R + "CalibrationResult;",
            "responseCurveCal", "([DI[DDSZI)" + R + "ResponseCurveCalResult;",
            "responseCurveSmpl", "([DD[DI[DII[DD[[DSZI)" + R + "ResponseCurveSmplResult;"},
        {E + "TrelEvaluationJNI", "getTrelEvaluationAdapterDllVersion", EV, "getTrelEvaluationDllVersion", EV,
            "initMessages", "(Ljava/lang/String;)Z",
            "doEval", "(S[DDD[Ldravento/jni/trel/evaluation/Substance;[DIII)Ldravento/jni/trel/evaluation/DoEvalResult;",
            "doSmooth", "(S[DD[DII)Ldravento/jni/trel/evaluation/DoSmoothResult;"},
    };

    static String descriptor(Class<?> type) {
        if (type == void.class) return "V";
        if (type == boolean.class) return "Z";
        if (type == int.class) return "I";
        if (type == short.class) return "S";
        if (type == double.class) return "D";
        if (type.isArray()) return "[" + descriptor(type.getComponentType());
        if (type.isPrimitive()) return "?" + type.getName();
        return "L" + type.getName().replace('.', '/') + ";";
    }

    static String descriptor(Method m) {
        StringBuilder b = new StringBuilder("(");
        for (Class<?> p : m.getParameterTypes()) b.append(descriptor(p));
        return b.append(')').append(descriptor(m.getReturnType())).toString();
    }

    /** The public method of the name (inherited ones too), or null. */
    static Method find(Class<?> cls, String name, String wanted) {
        Method found = null;
        for (Method m : cls.getMethods()) {
            if (m.getName().equals(name)) {
                if (descriptor(m).equals(wanted)) return m;
                found = m;
            }
        }
        if (found != null) Check.fail(cls.getName() + "." + name + " has " + descriptor(found) + ", not " + wanted);
        return null;
    }

    static void members(String[][] table, boolean natives) throws Exception {
        for (String[] row : table) {
            Check.context(row[0]);
            Class<?> cls = Class.forName(row[0], false, ReflectionTest.class.getClassLoader());
            Check.isTrue("public class", Modifier.isPublic(cls.getModifiers()));
            Check.isTrue("public no-argument constructor", Modifier.isPublic(cls.getConstructor().getModifiers()));
            for (int i = 1; i < row.length; i += 2) {
                Method m = find(cls, row[i], row[i + 1]);
                Check.isTrue(row[i] + row[i + 1] + " exists", m != null);
                if (m != null && natives) {
                    Check.isTrue(row[i] + " is native", Modifier.isNative(m.getModifiers()));
                    Check.isTrue(row[i] + " is declared by the class itself", m.getDeclaringClass() == cls);
                }
            }
        }
    }

    public static void main(String[] args) throws Exception {
        members(MEMBERS, false);
        members(NATIVES, true);
        // Every native the classes declare is one the bridges implement.
        for (String[] row : NATIVES) {
            Class<?> cls = Class.forName(row[0], false, ReflectionTest.class.getClassLoader());
            Check.context(row[0]);
            int declared = 0;
            for (Method m : cls.getDeclaredMethods()) {
                if (Modifier.isNative(m.getModifiers())) declared++;
            }
            Check.equal("natives declared", (row.length - 1) / 2, declared);
        }
        Check.finish("ReflectionTest");
    }
}
