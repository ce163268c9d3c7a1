package dravento.jni.trel.calibration;

/** A stored response-curve calibration: also its normalisation and length. */
public class ResponseCurveCalResult extends CalResultBase {
    private double normcal;
    private int lencal;

    public ResponseCurveCalResult() {}

    public void setNormcal(double value) { called("setNormcal"); normcal = value; }
    public void setLencal(int value) { called("setLencal"); lencal = value; }

    public double getNormcal() { return normcal; }
    public int getLencal() { return lencal; }
}
