package dravento.jni.trel.calibration;

import java.util.ArrayList;
import java.util.List;

/**
 * What every calibration result class keeps: the aborted flag, messages and
 * debug lines, and the names of the setters in the order the bridge called
 * them (read by the tests only).
 */
public abstract class ResultBase {
    private boolean aborted;
    private final List<MessageText> messages = new ArrayList<>();
    private final List<String> debugMessages = new ArrayList<>();
    private final List<String> calls = new ArrayList<>();

    final void called(String name) { calls.add(name); }

    public void setAborted(boolean value) { called("setAborted"); aborted = value; }
    public void addMessage(MessageText value) { called("addMessage"); messages.add(value); }
    public void addDebugMessage(String value) { called("addDebugMessage"); debugMessages.add(value); }

    public boolean isAborted() { return aborted; }
    public List<MessageText> getMessages() { return messages; }
    public List<String> getDebugMessages() { return debugMessages; }
    public List<String> getCalls() { return calls; }
}
