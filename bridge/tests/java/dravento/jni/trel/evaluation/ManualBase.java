package dravento.jni.trel.evaluation;

/** Manual base-line limits and slopes of a substance; each value may be unset. */
public class ManualBase {
    private boolean startSet;
    private double start;
    private boolean endSet;
    private double end;
    private boolean slope1Set;
    private double slope1;
    private boolean slope2Set;
    private double slope2;

    public ManualBase() {}

    public boolean isStartSet() { return startSet; }
    public double getStart() { return start; }
    public boolean isEndSet() { return endSet; }
    public double getEnd() { return end; }
    public boolean isSlope1Set() { return slope1Set; }
    public double getSlope1() { return slope1; }
    public boolean isSlope2Set() { return slope2Set; }
    public double getSlope2() { return slope2; }

    public void setStart(double value) { start = value; startSet = true; }
    public void setEnd(double value) { end = value; endSet = true; }
    public void setSlope1(double value) { slope1 = value; slope1Set = true; }
    public void setSlope2(double value) { slope2 = value; slope2Set = true; }
}
