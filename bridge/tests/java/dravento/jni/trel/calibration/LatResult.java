package dravento.jni.trel.calibration;

import java.util.ArrayList;
import java.util.List;

/** Result of LAT: also the concentrations of the additions. */
public class LatResult extends ResultBase {
    private double res;
    private DefinedDouble std;
    private DefinedDouble r2;
    private final List<Double> fung = new ArrayList<>();
    private final List<Double> conc = new ArrayList<>();

    public LatResult() {}

    public void setRes(double value) { called("setRes"); res = value; }
    public void setStd(DefinedDouble value) { called("setStd"); std = value; }
    public void setR2(DefinedDouble value) { called("setR2"); r2 = value; }
    public void addFungValue(double value) { called("addFungValue"); fung.add(value); }
    public void addConcValue(double value) { called("addConcValue"); conc.add(value); }

    public double getRes() { return res; }
    public DefinedDouble getStd() { return std; }
    public DefinedDouble getR2() { return r2; }
    public List<Double> getFung() { return fung; }
    public List<Double> getConc() { return conc; }
}
