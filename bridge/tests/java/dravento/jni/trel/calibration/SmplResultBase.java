package dravento.jni.trel.calibration;

/** Result of a sample step: concentration and half-width. */
public abstract class SmplResultBase extends ResultBase {
    private double res;
    private DefinedDouble std;

    public void setRes(double value) { called("setRes"); res = value; }
    public void setStd(DefinedDouble value) { called("setStd"); std = value; }

    public double getRes() { return res; }
    public DefinedDouble getStd() { return std; }
}
