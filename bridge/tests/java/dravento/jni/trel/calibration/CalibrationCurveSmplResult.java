package dravento.jni.trel.calibration;

/** The sample step of its method. */
public class CalibrationCurveSmplResult extends SmplResultBase {
    public CalibrationCurveSmplResult() {}
}
