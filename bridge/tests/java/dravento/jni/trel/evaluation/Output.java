package dravento.jni.trel.evaluation;

import java.util.ArrayList;
import java.util.List;

/** One evaluated peak in the caller's x units. */
public class Output {
    private String substanceName;
    private double baseStartVoltage;
    private double peakVoltage;
    private double baseEndVoltage;
    private double peakY;
    private double peakHeight;
    private double peakArea;
    private double diffFirstDeriv;
    private final List<Point> baseLineFunctionPoints = new ArrayList<>();

    public Output() {}

    public void setSubstanceName(String value) { substanceName = value; }
    public void setBaseStartVoltage(double value) { baseStartVoltage = value; }
    public void setPeakVoltage(double value) { peakVoltage = value; }
    public void setBaseEndVoltage(double value) { baseEndVoltage = value; }
    public void setPeakY(double value) { peakY = value; }
    public void setPeakHeight(double value) { peakHeight = value; }
    public void setPeakArea(double value) { peakArea = value; }
    public void setDiffFirstDeriv(double value) { diffFirstDeriv = value; }
    public void addBaseLineFunctionPoint(Point value) { baseLineFunctionPoints.add(value); }

    public String getSubstanceName() { return substanceName; }
    public double getBaseStartVoltage() { return baseStartVoltage; }
    public double getPeakVoltage() { return peakVoltage; }
    public double getBaseEndVoltage() { return baseEndVoltage; }
    public double getPeakY() { return peakY; }
    public double getPeakHeight() { return peakHeight; }
    public double getPeakArea() { return peakArea; }
    public double getDiffFirstDeriv() { return diffFirstDeriv; }
    public List<Point> getBaseLineFunctionPoints() { return baseLineFunctionPoints; }
}
