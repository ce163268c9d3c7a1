package dravento.jni.trel.calibration;

import java.util.ArrayList;
import java.util.List;

/** Result of a full calibration: concentration, half-width, R2 and coefficients. */
public class CalibrationResult extends ResultBase {
    private double res;
    private DefinedDouble std;
    private DefinedDouble r2;
    private final List<Double> fung = new ArrayList<>();

    public CalibrationResult() {}

    public void setRes(double value) { called("setRes"); res = value; }
    public void setStd(DefinedDouble value) { called("setStd"); std = value; }
    public void setR2(DefinedDouble value) { called("setR2"); r2 = value; }
    public void addFungValue(double value) { called("addFungValue"); fung.add(value); }

    public double getRes() { return res; }
    public DefinedDouble getStd() { return std; }
    public DefinedDouble getR2() { return r2; }
    public List<Double> getFung() { return fung; }
}
