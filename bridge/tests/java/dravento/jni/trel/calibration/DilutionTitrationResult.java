package dravento.jni.trel.calibration;

import java.util.ArrayList;
import java.util.List;

/** Result of a full dilution titration: calibration and sample curves. */
public class DilutionTitrationResult extends ResultBase {
    private double res;
    private DefinedDouble std;
    private DefinedDouble r2;
    private DefinedDouble r2Sample;
    private final List<Double> fung = new ArrayList<>();
    private final List<Double> fungSample = new ArrayList<>();

    public DilutionTitrationResult() {}

    public void setRes(double value) { called("setRes"); res = value; }
    public void setStd(DefinedDouble value) { called("setStd"); std = value; }
    public void setR2(DefinedDouble value) { called("setR2"); r2 = value; }
    public void setR2Sample(DefinedDouble value) { called("setR2Sample"); r2Sample = value; }
    public void addFungValue(double value) { called("addFungValue"); fung.add(value); }
    public void addFungSampleValue(double value) { called("addFungSampleValue"); fungSample.add(value); }

    public double getRes() { return res; }
    public DefinedDouble getStd() { return std; }
    public DefinedDouble getR2() { return r2; }
    public DefinedDouble getR2Sample() { return r2Sample; }
    public List<Double> getFung() { return fung; }
    public List<Double> getFungSample() { return fungSample; }
}
