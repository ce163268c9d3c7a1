package dravento.jni.trel.calibration;

/** A stored calibration of its method. */
public class InternalStandardCalResult extends CalResultBase {
    public InternalStandardCalResult() {}
}
