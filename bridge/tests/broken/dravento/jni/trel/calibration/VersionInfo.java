package dravento.jni.trel.calibration;

/** A host class with a typo: "setBugs" where the bridge calls "setBug". */
public class VersionInfo {
    public VersionInfo() {}

    public void setMajor(int value) {}
    public void setMinor(int value) {}
    public void setBuild(int value) {}
    public void setBugs(int value) {}
}
