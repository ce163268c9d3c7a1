package dravento.jni.trel.calibration;

/** The sample step of its method. */
public class ResponseCurveSmplResult extends SmplResultBase {
    public ResponseCurveSmplResult() {}
}
