package dravento.jni.trel.calibration;

/** A statistic that may be missing. */
public class DefinedDouble {
    private boolean defined;
    private double value;

    public DefinedDouble() {}

    public void setIsDefined(boolean value) { defined = value; }
    public void setValue(double value) { this.value = value; }

    public boolean isDefined() { return defined; }
    public double getValue() { return value; }
}
