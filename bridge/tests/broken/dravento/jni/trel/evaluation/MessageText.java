package dravento.jni.trel.evaluation;

/** A host class with a typo: "setMesage" where the bridge calls "setMessage". */
public class MessageText {
    public MessageText() {}

    public void setType(int value) {}
    public void setMesage(String value) {}
}
