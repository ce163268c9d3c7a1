package dravento.jni.trel.calibration;

import java.util.ArrayList;
import java.util.List;

/** A stored dilution-titration calibration. */
public class DilutionTitrationCalResult extends ResultBase {
    private double vstd;
    private DefinedDouble vstdvar;
    private int lencal;
    private DefinedDouble r2;
    private final List<Double> fung = new ArrayList<>();

    public DilutionTitrationCalResult() {}

    public void setVstd(double value) { called("setVstd"); vstd = value; }
    public void setVstdvar(DefinedDouble value) { called("setVstdvar"); vstdvar = value; }
    public void setLencal(int value) { called("setLencal"); lencal = value; }
    public void setR2(DefinedDouble value) { called("setR2"); r2 = value; }
    public void addFungValue(double value) { called("addFungValue"); fung.add(value); }

    public double getVstd() { return vstd; }
    public DefinedDouble getVstdvar() { return vstdvar; }
    public int getLencal() { return lencal; }
    public DefinedDouble getR2() { return r2; }
    public List<Double> getFung() { return fung; }
}
