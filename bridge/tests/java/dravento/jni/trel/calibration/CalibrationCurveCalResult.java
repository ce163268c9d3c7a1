package dravento.jni.trel.calibration;

/** A stored calibration of its method. */
public class CalibrationCurveCalResult extends CalResultBase {
    public CalibrationCurveCalResult() {}
}
