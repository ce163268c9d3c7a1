package dravento.jni.trel.calibration;

/** The calibration natives as the host declares them. */
public class TrelCalibrationJNI {
    static {
        System.loadLibrary("TrelCalibrationAdapterJNI");
    }

    public TrelCalibrationJNI() {}

    public native VersionInfo getTrelCalibrationAdapterDllVersion();
    public native VersionInfo getTrelCalibrationDllVersion();
    public native boolean initMessages(String path);
    public native void setTestOutputPath(String path);
    public native boolean setConvidenceLevel(int level);
    public native int getConvidenceLevel();

    public native CalibrationResult calibrationCurve(double[] ym, double[] xcal, double[] ycal, short model,
            boolean weighted, int flags);
    public native CalibrationCurveCalResult calibrationCurveCal(double[] xcal, double[] ycal, short model,
            boolean weighted, int flags);
    public native CalibrationCurveSmplResult calibrationCurveSmpl(double[] ym, double[] fit, double varc,
            double[][] cov, int ncal, short model, boolean weighted, int flags);
    public native CalibrationResult standardAddition(double[] ymeas, double cadd, double[] vadd, double vsmpl,
            boolean weighted, int flags);
    public native CalibrationResult internalStandard(double[] Ismpl, double[] Ismplref, double[] Ical,
            double[] Icalref, double concsmplref, double[] conccal, short model, boolean weighted, int flags);
    public native InternalStandardCalResult internalStandardCal(double[] Ical, double[] Icalref, double[] conccal,
            short model, boolean weighted, int flags);
    public native InternalStandardSmplResult internalStandardSmpl(double[] Ismpl, double[] Ismplref,
            double concsmplref, double[] fit, double varc, double[][] cov, int ncal, short model, boolean weighted,
            int flags);
    public native DilutionTitrationResult dilutionTitration(double[] qcal, double[] qsmpl, double[] vaddcal,
            double[] vaddsmpl, double startcal, double startsmpl, double eval, double vvmscal, double vvmssmpl,
            double cstd, short modelcal, short modelsmpl, boolean weighted, int flags);
    public native DilutionTitrationCalResult dilutionTitrationCal(double[] q, double[] vadd, double start,
            double eval, double cstd, double vvms, short model, boolean weighted, int flags);
    public native CalibrationResult dilutionTitrationSmpl(double[] q, double[] vadd, double vvms, double start,
            double eval, double vstd, DefinedDouble vstdvar, double cstd, int lencal, short model, boolean weighted,
            int flags);
    public native LatResult lat(double[] yblank, double[] yadd, double[] vadd, double vsmpl, double vbase,
            double cstd, boolean weighted, int flags);
    public native CalibrationResult responseCurve(double[] Ical, int ncal, double[] Ismpl, int nsmpl, double[] xcal,
            double cutrel, short model, boolean weighted, int flags);
    public native ResponseCurveCalResult responseCurveCal(double[] Ical, int ncal, double[] xcal, double cutrel,
            short model, boolean weighted, int flags);
    public native ResponseCurveSmplResult responseCurveSmpl(double[] xcal, double normcal, double[] Ical, int ncal,
            double[] Ismpl, int nsmpl, int lencal, double[] fit, double varc, double[][] cov, short model,
            boolean weighted, int flags);
}
