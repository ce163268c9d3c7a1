package dravento.jni.trel.calibration;

/** A host class with a typo: "setDefined" where the bridge calls "setIsDefined". */
public class DefinedDouble {
    public DefinedDouble() {}

    public void setDefined(boolean value) {}
    public void setValue(double value) {}
    public boolean isDefined() { return false; }
    public double getValue() { return 0.0; }
}
