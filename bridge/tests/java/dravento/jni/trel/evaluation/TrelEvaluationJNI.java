package dravento.jni.trel.evaluation;

/** The evaluation natives as the host declares them. */
public class TrelEvaluationJNI {
    static {
        System.loadLibrary("TrelEvaluationAdapterJNI");
    }

    public TrelEvaluationJNI() {}

    public native VersionInfo getTrelEvaluationAdapterDllVersion();
    public native VersionInfo getTrelEvaluationDllVersion();
    public native boolean initMessages(String path);

    public native DoEvalResult doEval(short technique, double[] y, double ustart, double uend,
            Substance[] substances, double[] second, int preSmoothLevel, int options, int traceFlags);
    public native DoSmoothResult doSmooth(short technique, double[] y, double ustep, double[] second,
            int preSmoothLevel, int traceFlags);
}
