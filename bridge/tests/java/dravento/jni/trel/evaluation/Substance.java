package dravento.jni.trel.evaluation;

/** One substance to look for, in the caller's x units. */
public class Substance {
    private String name;
    private double expectedPeakVoltage;
    private double peakVoltageTolerance;
    private double minPeakWidth;
    private double maxPeakWidth;
    private double minPeakHeight;
    private int baseLineType = 1;
    private boolean forceSingleBaseLine;
    private String[] fusedIons = new String[0];
    private ManualBase manualBase;

    public Substance() {}

    public String getName() { return name; }
    public double getExpectedPeakVoltage() { return expectedPeakVoltage; }
    public double getPeakVoltageTolerance() { return peakVoltageTolerance; }
    public double getMinPeakWidth() { return minPeakWidth; }
    public double getMaxPeakWidth() { return maxPeakWidth; }
    public double getMinPeakHeight() { return minPeakHeight; }
    public int getBaseLineType() { return baseLineType; }
    public boolean isForceSingleBaseLine() { return forceSingleBaseLine; }
    public String[] getFusedIons() { return fusedIons; }
    public ManualBase getManualBase() { return manualBase; }

    public void setName(String value) { name = value; }
    public void setExpectedPeakVoltage(double value) { expectedPeakVoltage = value; }
    public void setPeakVoltageTolerance(double value) { peakVoltageTolerance = value; }
    public void setMinPeakWidth(double value) { minPeakWidth = value; }
    public void setMaxPeakWidth(double value) { maxPeakWidth = value; }
    public void setMinPeakHeight(double value) { minPeakHeight = value; }
    public void setBaseLineType(int value) { baseLineType = value; }
    public void setForceSingleBaseLine(boolean value) { forceSingleBaseLine = value; }
    public void setFusedIons(String[] value) { fusedIons = value; }
    public void setManualBase(ManualBase value) { manualBase = value; }
}
