package trel.bridge;

/**
 * Both bridges in one JVM: each reports its own file version 4.0.8.0 under
 * the adapter native, and the common library's 4.0.25.0 (not the engine's
 * 4.0.8.0) under the engine-named native.
 */
public final class VersionTest {
    static void version(String what, int[] expected, int major, int minor, int build, int bug) {
        Check.equal(what + " major", expected[0], major);
        Check.equal(what + " minor", expected[1], minor);
        Check.equal(what + " build", expected[2], build);
        Check.equal(what + " bug", expected[3], bug);
    }

    public static void main(String[] args) {
        int[] bridge = {4, 0, 8, 0};
        int[] common = {4, 0, 25, 0};
        dravento.jni.trel.calibration.TrelCalibrationJNI cal = new dravento.jni.trel.calibration.TrelCalibrationJNI();
        dravento.jni.trel.evaluation.TrelEvaluationJNI eval = new dravento.jni.trel.evaluation.TrelEvaluationJNI();

        dravento.jni.trel.calibration.VersionInfo c = cal.getTrelCalibrationAdapterDllVersion();
        version("calibration adapter", bridge, c.getMajor(), c.getMinor(), c.getBuild(), c.getBug());
        c = cal.getTrelCalibrationDllVersion();
        version("calibration engine-named", common, c.getMajor(), c.getMinor(), c.getBuild(), c.getBug());

        dravento.jni.trel.evaluation.VersionInfo e = eval.getTrelEvaluationAdapterDllVersion();
        version("evaluation adapter", bridge, e.getMajor(), e.getMinor(), e.getBuild(), e.getBug());
        e = eval.getTrelEvaluationDllVersion();
        version("evaluation engine-named", common, e.getMajor(), e.getMinor(), e.getBuild(), e.getBug());

        // A second call builds a new object with the same values.
        Check.isTrue("a new object per call", eval.getTrelEvaluationDllVersion() != e);
        Check.finish("VersionTest");
    }
}
