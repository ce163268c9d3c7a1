package dravento.jni.trel.evaluation;

/** One evaluated peak; positions are zero-based points, the base line one-based. */
public class Result {
    private String substanceName;
    private int inflexionXFrontCoarse;
    private int inflexionXRearCoarse;
    private double inflexionXFrontFine;
    private double inflexionXRearFine;
    private double inflexionYFrontFine;
    private double inflexionYRearFine;
    private int peakXCoarse;
    private double peakYCoarse;
    private int limitModeFront;
    private int limitModeRear;
    private double limitXFrontCoarse;
    private double limitXRearCoarse;
    private double limitYFrontCoarse;
    private double limitYRearCoarse;
    private BaseLine baseLine;
    private int baseLineType;
    private double maxPeakX;
    private double maxPeakY;
    private double peakHeight;
    private double peakArea;
    private double diffFirstDeriv;

    public Result() {}

    public void setSubstanceName(String value) { substanceName = value; }
    public void setInflexionXFrontCoarse(int value) { inflexionXFrontCoarse = value; }
    public void setInflexionXRearCoarse(int value) { inflexionXRearCoarse = value; }
    public void setInflexionXFrontFine(double value) { inflexionXFrontFine = value; }
    public void setInflexionXRearFine(double value) { inflexionXRearFine = value; }
    public void setInflexionYFrontFine(double value) { inflexionYFrontFine = value; }
    public void setInflexionYRearFine(double value) { inflexionYRearFine = value; }
    public void setPeakXCoarse(int value) { peakXCoarse = value; }
    public void setPeakYCoarse(double value) { peakYCoarse = value; }
    public void setLimitModeFront(int value) { limitModeFront = value; }
    public void setLimitModeRear(int value) { limitModeRear = value; }
    public void setLimitXFrontCoarse(double value) { limitXFrontCoarse = value; }
    public void setLimitXRearCoarse(double value) { limitXRearCoarse = value; }
    public void setLimitYFrontCoarse(double value) { limitYFrontCoarse = value; }
    public void setLimitYRearCoarse(double value) { limitYRearCoarse = value; }
    public void setBaseLine(BaseLine value) { baseLine = value; }
    public void setBaseLineType(int value) { baseLineType = value; }
    public void setMaxPeakX(double value) { maxPeakX = value; }
    public void setMaxPeakY(double value) { maxPeakY = value; }
    public void setPeakHeight(double value) { peakHeight = value; }
    public void setPeakArea(double value) { peakArea = value; }
    public void setDiffFirstDeriv(double value) { diffFirstDeriv = value; }

    public String getSubstanceName() { return substanceName; }
    public int getInflexionXFrontCoarse() { return inflexionXFrontCoarse; }
    public int getInflexionXRearCoarse() { return inflexionXRearCoarse; }
    public double getInflexionXFrontFine() { return inflexionXFrontFine; }
    public double getInflexionXRearFine() { return inflexionXRearFine; }
    public double getInflexionYFrontFine() { return inflexionYFrontFine; }
    public double getInflexionYRearFine() { return inflexionYRearFine; }
    public int getPeakXCoarse() { return peakXCoarse; }
    public double getPeakYCoarse() { return peakYCoarse; }
    public int getLimitModeFront() { return limitModeFront; }
    public int getLimitModeRear() { return limitModeRear; }
    public double getLimitXFrontCoarse() { return limitXFrontCoarse; }
    public double getLimitXRearCoarse() { return limitXRearCoarse; }
    public double getLimitYFrontCoarse() { return limitYFrontCoarse; }
    public double getLimitYRearCoarse() { return limitYRearCoarse; }
    public BaseLine getBaseLine() { return baseLine; }
    public int getBaseLineType() { return baseLineType; }
    public double getMaxPeakX() { return maxPeakX; }
    public double getMaxPeakY() { return maxPeakY; }
    public double getPeakHeight() { return peakHeight; }
    public double getPeakArea() { return peakArea; }
    public double getDiffFirstDeriv() { return diffFirstDeriv; }
}
