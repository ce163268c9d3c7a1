package dravento.jni.trel.calibration;

/** One message of a result: its type (1 error, 0 warning) and its text. */
public class MessageText {
    private int type;
    private String message;

    public MessageText() {}

    public void setType(int value) { type = value; }
    public void setMessage(String value) { message = value; }

    public int getType() { return type; }
    public String getMessage() { return message; }
}
