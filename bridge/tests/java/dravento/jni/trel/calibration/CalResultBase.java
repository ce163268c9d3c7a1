package dravento.jni.trel.calibration;

import java.util.ArrayList;
import java.util.List;

/** What a stored calibration carries: parameters, variance, covariance, R2, coefficients. */
public abstract class CalResultBase extends ResultBase {
    private final List<Double> fit = new ArrayList<>();
    private double varc;
    private double[][] cov = new double[0][0];
    private DefinedDouble r2;
    private final List<Double> fung = new ArrayList<>();

    public void addFitValue(double value) { called("addFitValue"); fit.add(value); }
    public void setVarc(double value) { called("setVarc"); varc = value; }
    public void initCov(int rows, int columns) { called("initCov"); cov = new double[rows][columns]; }
    public void setCovValue(int row, int column, double value) { called("setCovValue"); cov[row][column] = value; }
    public void setR2(DefinedDouble value) { called("setR2"); r2 = value; }
    public void addFungValue(double value) { called("addFungValue"); fung.add(value); }

    public List<Double> getFit() { return fit; }
    public double getVarc() { return varc; }
    public double[][] getCov() { return cov; }
    public DefinedDouble getR2() { return r2; }
    public List<Double> getFung() { return fung; }
}
