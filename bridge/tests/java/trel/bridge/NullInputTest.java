package trel.bridge;

import dravento.jni.trel.calibration.DefinedDouble;
import dravento.jni.trel.calibration.TrelCalibrationJNI;
import dravento.jni.trel.evaluation.DoEvalResult;
import dravento.jni.trel.evaluation.DoSmoothResult;
import dravento.jni.trel.evaluation.Substance;
import dravento.jni.trel.evaluation.TrelEvaluationJNI;

/**
 * Null Java arguments do not crash the JVM: a null array counts as empty, a
 * null string as no text, a null array element as a default record, a null
 * DefinedDouble as undefined; rows of unequal length are read up to the
 * shortest. Each call is compared with the call that spells the same input
 * out.
 */
public final class NullInputTest {
    static final double[] E = new double[0];

    static void same(String what, Object expected, Object actual) {
        Check.isTrue(what + ": a result", expected != null && actual != null);
        if (expected != null && actual != null) {
            NativeDump.compare(what, CalibrationDump.dump(expected), CalibrationDump.dump(actual));
        }
    }

    static void sameEval(String what, DoEvalResult expected, DoEvalResult actual) {
        Check.isTrue(what + ": a result", expected != null && actual != null);
        if (expected != null && actual != null) {
            NativeDump.compare(what, EvaluationCompareTest.dump(expected), EvaluationCompareTest.dump(actual));
        }
    }

    public static void main(String[] args) {
        TrelCalibrationJNI cal = new TrelCalibrationJNI();
        TrelEvaluationJNI eval = new TrelEvaluationJNI();
        double[] x = {1, 2, 3, 4, 5};
        double[] y = {0.21, 0.39, 0.62, 0.79, 1.02};
        double[] ym = {0.52, 0.55};
        double[] fit = {0.01, 0.2};

        Check.context("calibration arrays");
        same("null samples", cal.calibrationCurve(E, x, y, (short) 2, false, 0),
                cal.calibrationCurve(null, x, y, (short) 2, false, 0));
        same("all null", cal.calibrationCurve(E, E, E, (short) 2, false, 1),
                cal.calibrationCurve(null, null, null, (short) 2, false, 1));
        same("null calibration", cal.calibrationCurveCal(E, E, (short) 2, true, 0),
                cal.calibrationCurveCal(null, null, (short) 2, true, 0));
        same("null fit", cal.calibrationCurveSmpl(ym, E, 0.0004, new double[0][], 5, (short) 2, false, 0),
                cal.calibrationCurveSmpl(ym, null, 0.0004, null, 5, (short) 2, false, 0));

        Check.context("matrices");
        double[][] square = {{0.5, -0.1}, {-0.1, 0.04}};
        same("ragged rows read to the shortest",
                cal.calibrationCurveSmpl(ym, fit, 0.0004, new double[][] {{0.5, -0.1}, {-0.1, 0.04}}, 5, (short) 2,
                        false, 0),
                cal.calibrationCurveSmpl(ym, fit, 0.0004, new double[][] {{0.5, -0.1, 7.0}, {-0.1, 0.04}}, 5,
                        (short) 2, false, 0));
        same("a short row cuts every row",
                cal.calibrationCurveSmpl(ym, fit, 0.0004, new double[][] {{0.5}, {-0.1}}, 5, (short) 2, false, 0),
                cal.calibrationCurveSmpl(ym, fit, 0.0004, new double[][] {{0.5, -0.1}, {-0.1}}, 5, (short) 2,
                        false, 0));
        same("a null row is an empty row",
                cal.calibrationCurveSmpl(ym, fit, 0.0004, new double[][] {{}, {}}, 5, (short) 2, false, 0),
                cal.calibrationCurveSmpl(ym, fit, 0.0004, new double[][] {square[0], null}, 5, (short) 2, false,
                        0));

        Check.context("texts");
        cal.setTestOutputPath(null);  // no path: no file, no crash
        Check.isTrue("no catalogue from a null path", !cal.initMessages(null));
        Check.isTrue("no catalogue from a null path (evaluation)", !eval.initMessages(null));

        Check.context("defined double");
        try {
            double[] q = {1, 2, 3, 4};
            double[] v = {0, 1, 2, 3};
            DefinedDouble undefined = new DefinedDouble();
            same("null vstdvar", cal.dilutionTitrationSmpl(q, v, 10, 0, 0.5, 1, undefined, 1, 4, (short) 2, false, 0),
                    cal.dilutionTitrationSmpl(q, v, 10, 0, 0.5, 1, null, 1, 4, (short) 2, false, 0));
        } catch (UnsatisfiedLinkError notBuilt) {
            System.out.println("dilutionTitrationSmpl is not built yet: null DefinedDouble not exercised");
        }

        Check.context("evaluation");
        double[] curve = new double[101];
        for (int i = 0; i < curve.length; i++) {
            double z = (i - 50) / 8.0;
            curve[i] = 1 + 0.01 * i + 5 * Math.exp(-0.5 * z * z);
        }
        Substance cd = new Substance();
        cd.setName("Cd");
        cd.setExpectedPeakVoltage(0.5);
        cd.setPeakVoltageTolerance(0.1);
        cd.setMinPeakWidth(0.02);
        cd.setMaxPeakWidth(0.8);
        cd.setMinPeakHeight(0.1);
        sameEval("null curve", eval.doEval((short) 1, E, 0, 1, new Substance[] {cd}, E, 0, 0, 0),
                eval.doEval((short) 1, null, 0, 1, new Substance[] {cd}, null, 0, 0, 0));
        sameEval("null range limits", eval.doEval((short) 1, curve, 0, 1, new Substance[] {cd}, E, 0, 0, 0),
                eval.doEval((short) 1, curve, 0, 1, new Substance[] {cd}, null, 0, 0, 0));
        Substance blank = new Substance();
        blank.setFusedIons(null);
        sameEval("a null element is a default record",
                eval.doEval((short) 1, curve, 0, 1, new Substance[] {cd, blank}, E, 0, 0, 0),
                eval.doEval((short) 1, curve, 0, 1, new Substance[] {cd, null}, E, 0, 0, 0));
        Substance unnamed = new Substance();
        unnamed.setName("");
        sameEval("a null name is the empty text",
                eval.doEval((short) 1, curve, 0, 1, new Substance[] {unnamed}, E, 0, 0, 0),
                eval.doEval((short) 1, curve, 0, 1, new Substance[] {new Substance()}, E, 0, 0, 0));
        Substance fusedEmpty = new Substance();
        fusedEmpty.setName("Pb");
        fusedEmpty.setFusedIons(new String[] {""});
        Substance fusedNull = new Substance();
        fusedNull.setName("Pb");
        fusedNull.setFusedIons(new String[] {null});
        sameEval("a null fused ion is the empty text",
                eval.doEval((short) 1, curve, 0, 1, new Substance[] {cd, fusedEmpty}, E, 0, 0, 0),
                eval.doEval((short) 1, curve, 0, 1, new Substance[] {cd, fusedNull}, E, 0, 0, 0));
        DoSmoothResult a = eval.doSmooth((short) 1, E, 0.01, E, 0, 0);
        DoSmoothResult b = eval.doSmooth((short) 1, null, 0.01, null, 0, 0);
        NativeDump.compare("doSmooth of null arrays", EvaluationCompareTest.dump(a), EvaluationCompareTest.dump(b));
        Check.finish("NullInputTest");
    }
}
