package trel.bridge;

import dravento.jni.trel.calibration.TrelCalibrationJNI;
import dravento.jni.trel.evaluation.DoSmoothResult;
import dravento.jni.trel.evaluation.TrelEvaluationJNI;

/**
 * Host classes with a misspelt member (the broken fixtures come first on the
 * class path): the native stops at the failed lookup, the Java caller gets
 * the JVM's NoSuchMethodError naming the member, and the JVM runs on.
 */
public final class BrokenFixtureTest {
    interface Call {
        Object run();
    }

    static void fails(String what, String member, Call call) {
        Check.context(what);
        try {
            Object result = call.run();
            Check.fail("returned " + result + " instead of failing");
        } catch (NoSuchMethodError e) {
            Check.isTrue("names " + member + ": " + e.getMessage(), String.valueOf(e.getMessage()).contains(member));
        }
    }

    public static void main(String[] args) {
        TrelCalibrationJNI cal = new TrelCalibrationJNI();
        TrelEvaluationJNI eval = new TrelEvaluationJNI();
        double[] x = {1, 2, 3, 4, 5};
        double[] y = {0.21, 0.39, 0.62, 0.79, 1.02};
        fails("calibration version", "setBug", cal::getTrelCalibrationAdapterDllVersion);
        fails("calibration engine-named version", "setBug", cal::getTrelCalibrationDllVersion);
        fails("calibration result", "setIsDefined",
                () -> cal.calibrationCurve(new double[] {0.5}, x, y, (short) 2, false, 0));
        fails("evaluation message", "setMessage",
                () -> eval.doEval((short) 8, new double[] {1, 2, 3, 4, 5, 6}, 0, 1, null, null, 0, 0, 0));
        fails("smoothing message", "setMessage", () -> eval.doSmooth((short) 8, new double[10], 0.01, null, 0, 0));
        fails("traced evaluation", "setMessage",
                () -> eval.doEval((short) 1, new double[] {1, 2}, 0, 1, null, null, 0, 0, -1));

        Check.context("the JVM runs on");
        Check.equal("confidence level", 68, cal.getConvidenceLevel());
        Check.isTrue("an aborted calibration without DefinedDouble values still arrives",
                cal.calibrationCurve(new double[] {0.5}, x, y, (short) 9, false, 0).isAborted());
        double[] curve = new double[50];
        for (int i = 0; i < curve.length; i++) curve[i] = i % 7;
        DoSmoothResult s = eval.doSmooth((short) 1, curve, 0.01, null, 0, 0);
        Check.equal("smoothed values", curve.length, s.getDespikedSmoothedData().size());
        Check.finish("BrokenFixtureTest");
    }
}
