package dravento.jni.trel.calibration;

/** The sample step of its method. */
public class InternalStandardSmplResult extends SmplResultBase {
    public InternalStandardSmplResult() {}
}
