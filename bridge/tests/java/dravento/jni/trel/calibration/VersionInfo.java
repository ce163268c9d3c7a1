package dravento.jni.trel.calibration;

/** The four parts of a file version, filled by the bridge. */
public class VersionInfo {
    private int major;
    private int minor;
    private int build;
    private int bug;

    public VersionInfo() {}

    public void setMajor(int value) { major = value; }
    public void setMinor(int value) { minor = value; }
    public void setBuild(int value) { build = value; }
    public void setBug(int value) { bug = value; }

    public int getMajor() { return major; }
    public int getMinor() { return minor; }
    public int getBuild() { return build; }
    public int getBug() { return bug; }

    @Override
    public String toString() { return major + "." + minor + "." + build + "." + bug; }
}
