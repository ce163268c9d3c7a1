package dravento.jni.trel.evaluation;

/** One (x, y) point of a base line. */
public class Point {
    private double x;
    private double y;

    public Point() {}

    public void setX(double value) { x = value; }
    public void setY(double value) { y = value; }

    public double getX() { return x; }
    public double getY() { return y; }
}
