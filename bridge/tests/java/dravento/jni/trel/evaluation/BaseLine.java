package dravento.jni.trel.evaluation;

import java.util.ArrayList;
import java.util.List;

/** The base line of one peak result, in one-based index units. */
public class BaseLine {
    private double startX;
    private double endX;
    private final List<Point> functionPoints = new ArrayList<>();

    public BaseLine() {}

    public void setStartX(double value) { startX = value; }
    public void setEndX(double value) { endX = value; }
    public void addFunctionPoint(Point value) { functionPoints.add(value); }

    public double getStartX() { return startX; }
    public double getEndX() { return endX; }
    public List<Point> getFunctionPoints() { return functionPoints; }
}
